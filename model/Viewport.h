#pragma once
// The display grid as a viewport over the input: its size, the rectangle of the input it shows,
// how the rectangle is fitted onto the grid and how many input samples make one display pixel.
// The classic viewport (256 x 256, the whole input, fill, pick) gives the pictures the program
// always gave.

#include <cstdint>
#include <string>

#include "model/Types.h"

namespace orvanel {

constexpr int kMinGrid = 4;
constexpr int kMaxGrid = 4096;

// fill: each direction on its own, as always; aspect: one scale for both directions.
enum class Fit { kFill, kAspect };
// pick: each display pixel shows one input sample; mean: the complex mean of the samples under it
// (where the region has more samples than the grid has pixels).
enum class Reduce { kPick, kMean };

// A rectangle of the input in its own samples: columns x..x+width-1, rows y..y+height-1.
// Width or height 0 is the whole input.
struct Region {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool IsWhole() const { return width == 0 || height == 0; }
  friend bool operator==(const Region&, const Region&) = default;
};

struct Viewport {
  int gridWidth = kFieldSize;
  int gridHeight = kFieldSize;
  Region region;
  Fit fit = Fit::kFill;
  Reduce reduce = Reduce::kPick;
  // The M that amplitudes are divided by: 0 for the largest magnitude of the samples shown;
  // else this one (a stack's, shared by all its frames), or the largest shown when that is larger.
  double amplitudeScale = 0.0;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The mean reduction holds the samples it averages in memory: at most this many at once.
constexpr std::uint64_t kMostMeanSamples = std::uint64_t(1) << 24;

// Empty when the viewport can show a rows x cols input, else why not ("the region ... lies
// outside the 300 x 200 field").
std::string CheckViewport(const Viewport& viewport, std::uint64_t rows, std::uint64_t cols);

// The region of a rows x cols input that the viewport shows (the whole input for a whole region).
Region ShownRegion(const Viewport& viewport, std::uint64_t rows, std::uint64_t cols);

// "WxH" and "X,Y,W,H" as the programs take them; false on anything else.
bool ParseGridSize(const std::string& text, int* width, int* height);
bool ParseRegion(const std::string& text, Region* region);
// "fill" / "aspect", "pick" / "mean".
bool ParseFit(const std::string& text, Fit* fit);
bool ParseReduce(const std::string& text, Reduce* reduce);
const char* FitName(Fit fit);
const char* ReduceName(Reduce reduce);

}  // namespace orvanel
