#pragma once
// The vortices of a field as the lists give them: each on the display grid and in the input's own
// samples. They are found on the samples the display holds, or over every sample of the input
// where its file is read row by row at full precision (formats/FieldRows.h), a few rows at a time.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "analysis/Vortices.h"
#include "model/Viewport.h"
#include "platform/Status.h"
#include "viewer/Viewer.h"

namespace orvanel {

struct ListedVortex {
  Vortex display;  // on the display grid
  Vortex input;    // in the input's own samples
  friend bool operator==(const ListedVortex&, const ListedVortex&) = default;
};

// Where the display shows the input: display pixel k shows input sample corner + k * scale.
struct DisplayPlacement {
  double cornerX = 0.0;
  double cornerY = 0.0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};
DisplayPlacement PlacementOf(const Viewer& viewer);
Vortex InputToDisplay(const Vortex& input, const DisplayPlacement& placement);

// The listed vortices that fall on a display grid of columns 0..lastCol and rows 0..lastRow, at
// their places on it: the marks of a list searched at the input's own resolution.
std::vector<Vortex> VorticesOnDisplay(std::span<const ListedVortex> listed,
                                      const DisplayPlacement& placement, int lastCol, int lastRow);

// The vortices of the samples the viewer's display holds (Viewer::FieldVortices).
std::vector<ListedVortex> ShownVortices(Viewer& viewer);

// "x,y,charge,map_x,map_y" and one line per vortex, in thousandths of a sample, in the list's
// order.
std::string VortexCsv(std::span<const ListedVortex> vortices);

struct InputVortexSearch {
  std::string path;
  std::string variable;  // the array of an .npz archive ("": the first field)
  std::uint64_t frame = 0;
  Region region;  // the rectangle searched, in the input's samples (whole: every sample)
  VortexThreshold threshold;
  DisplayPlacement placement;
};

// The search of the field the viewer shows, in the file it was read from (none for an array, a
// map load or Re/Im tables), over the region its viewport shows.
InputVortexSearch InputVortexSearchOf(const Viewer& viewer);

// The vortices of the region at full precision, sorted by y then x. A file whose field is not read
// row by row gives {} with *atFullResolution false and *why saying what it is ("a MATLAB file");
// then nothing is searched. carryOn, when given, is asked every few rows: no stops the search
// with a refusal saying so. A region outside the field is refused.
Status FindInputVortices(const InputVortexSearch& search, const std::function<bool()>& carryOn,
                         std::vector<ListedVortex>* found, bool* atFullResolution,
                         std::string* why);

}  // namespace orvanel
