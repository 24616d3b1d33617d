#pragma once
// What a user does in the window, as a list of steps the batch renderer and the Python module
// replay on a viewer: the boxes as they were left before the field came in, then, after the
// load, the view, the applies and the animation frames. Both get exactly the window's pictures.

#include <functional>
#include <string>
#include <vector>

#include "viewer/Viewer.h"

namespace orvanel {

struct BatchSteps {
  View view = View::Intensity;
  bool re2 = true;
  bool im2 = true;
  int holX = 0;
  int holY = 20;
  IntensityScale scale;      // Options, Scale
  std::vector<int> applies;  // set the Phase box to each value and press Apply, in order
  int frames = 0;            // animation frames at the end (in the dynamic view)
};

// The boxes before the load: Re2, Im2, HolX, HolY, the scale.
void SetBoxes(Viewer& viewer, const BatchSteps& steps);
// After the load: the view, the applies, the frames. carryOn, when given, is asked before each
// apply and each frame; when it says no, the rest is left undone and the result is false.
bool RunSteps(Viewer& viewer, const BatchSteps& steps,
              const std::function<bool()>& carryOn = nullptr);

// The private temporary folder (made by mkdtemp) in which the Python module hands a field to the
// window: `orvanel --take FILE` reads the file, then removes it and a folder of this name.
inline constexpr const char* kHandOverFolderPrefix = "orvanel-show-";
// With --report-fd the window tells the module once, on that descriptor, whether it has taken the
// file (this byte) or why it cannot show the field (the other byte, then the reason), and closes
// it. A descriptor closed without either means the window ended before it took the file.
inline constexpr char kHandOverTaken = '+';
inline constexpr char kHandOverRefused = '-';

// The vortices of the field shown as CSV: "x,y,charge,map_x,map_y", one line per vortex, the
// centre on the display grid and in the input's own samples, in thousandths, sorted by y then x.
std::string VortexCsv(Viewer& viewer);
// A vortex coordinate as the CSV gives it: rounded to thousandths of a sample, finer than the
// sub-sample fits can tell.
double InThousandths(double value);

}  // namespace orvanel
