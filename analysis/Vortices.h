#pragma once
// Optical vortices of a field: the places its phase winds around, with their charges.
//
// The charge of a 2 x 2 cell of samples is the phase winding around it, counter-clockwise on
// screen (top-left, bottom-left, bottom-right, top-right), in turns of 240 steps: +1 winds the way
// the legend does. Each edge's phase difference is taken once, in the direction of growing column
// or row, wrapped to [-120, 120), so exact half turns cannot make a charge on their own and the
// charges of neighbouring cells add up to the winding around them.
//
// Where the amplitude is too dark for the phase to mean anything, the cells touching dark samples
// are joined into groups (cells sharing a side); a group counts as one vortex of its total charge
// at the mean of its cells' centres, unless that total is 0 or the group touches the edge of the
// extent. A Laguerre-Gauss beam thus shows one vortex of its charge in the middle, and the dark
// rings around it cancel out.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/FieldStore.h"
#include "model/Types.h"

namespace orvanel {

struct Vortex {
  // Display coordinates in sample index units: sample (i, j) is at (i, j), so a single cell with
  // top-left sample (i, j) is at (i + 0.5, j + 0.5).
  double x = 0.0;
  double y = 0.0;
  int charge = 0;  // turns of phase counter-clockwise on screen around it
  friend bool operator==(const Vortex&, const Vortex&) = default;
};

// A sample is dark when its amplitude is below fraction times the largest amplitude within the
// window x window square centred on it (cut to the extent); an amplitude of 0 is always dark.
// Judged locally because a field's vortices can sit in parts of very different brightness.
struct DarkRule {
  double fraction = 0.15;  // 0..1
  int window = 11;         // odd, 1..kMaxDarkWindow samples
  friend bool operator==(const DarkRule&, const DarkRule&) = default;
};
constexpr int kMaxDarkWindow = 63;

// Reads "FRACTION[,WINDOW]", e.g. "0.15" or "0.15,11" ('.' is always the decimal separator); a
// missing window keeps the default. Returns false with *error naming the text and the reason,
// and leaves *rule unchanged.
bool ParseDarkRule(std::string_view text, DarkRule* rule, std::string* error);

// The vortices of the columns 0..lastCol and rows 0..lastRow of a grid indexed [x][y], sample
// (x, y) at samples[x * columnStride + y], sorted by y, then x. Phase bytes 240..255 count as one
// turn lower. Nothing is found in an extent beyond 256 x 256 or beyond the column stride. A rule
// outside its ranges is brought into them (an even window grows by one).
std::vector<Vortex> FindVortices(const ApSample* samples, int columnStride, int lastCol,
                                 int lastRow, const DarkRule& rule = {});
std::vector<Vortex> FindVortices(const FieldGrid& grid, int lastCol, int lastRow,
                                 const DarkRule& rule = {});
std::vector<Vortex> FindVortices(const LegendGrid& grid, int lastCol, int lastRow,
                                 const DarkRule& rule = {});

struct IsolatedVortex;
struct VortexRun;

// The same finder keeping its working memory from one call to the next, for callers that find
// vortices again and again: a noisy field's planes and lists take a few hundred pages, each of
// which a fresh allocation faults in anew (dear on a virtual machine).
class VortexFinder {
  friend std::vector<Vortex> FindVortices(const ApSample*, int, int, int, const DarkRule&);

 public:
  VortexFinder();
  ~VortexFinder();
  VortexFinder(const VortexFinder&) = delete;
  VortexFinder& operator=(const VortexFinder&) = delete;

  // What FindVortices gives; the list stays until the next call.
  const std::vector<Vortex>& Find(const ApSample* samples, int columnStride, int lastCol,
                                  int lastRow, const DarkRule& rule = {});
  const std::vector<Vortex>& Find(const FieldGrid& grid, int lastCol, int lastRow,
                                  const DarkRule& rule = {});

 private:
  // Every byte is written before it is read: grown without clearing.
  std::unique_ptr<std::uint8_t[]> planes_;
  std::size_t planeBytes_ = 0;
  std::vector<IsolatedVortex> isolated_;
  std::vector<VortexRun> runs_;
  std::vector<Vortex> groups_;
  std::vector<Vortex> found_;
};

// A vortex placed in the input's own samples: display index k shows input sample k * scale
// (the picking factors of LoadedField, 1 where the input fits).
Vortex ToInputSamples(const Vortex& vortex, float scaleX, float scaleY);

}  // namespace orvanel
