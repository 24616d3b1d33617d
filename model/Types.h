#pragma once
// Basic types of the field model: samples, sizes, and the one rounding rule of the program.

#include <cmath>
#include <cstdint>

namespace orvanel {

// One sample of the complex field, stored as in a map file: amplitude byte, then phase byte.
struct ApSample {
  std::uint8_t amplitude = 0;  // 255 is full amplitude
  std::uint8_t phase = 0;      // in steps of pi/120; 0..239 is one turn
  friend bool operator==(const ApSample&, const ApSample&) = default;
};
static_assert(sizeof(ApSample) == 2);

constexpr int kFieldSize = 256;    // the field grid and its raster are kFieldSize x kFieldSize
constexpr int kLegendSize = 65;    // the legend grid and its raster
constexpr int kLegendCentre = 32;  // centre sample of the legend
constexpr int kPhaseSteps = 240;   // phase steps in one turn
constexpr long double kPiL = 3.141592653589793238462643383279502884L;
constexpr double kPi = 3.141592653589793238462643383279502884;

// Round to the nearest integer, an exact half to the even neighbour (0.5 -> 0, 1.5 -> 2): the
// current rounding direction, which the program never changes from its default. llrint of a
// long double is one x87 store, where nearbyintl saves and restores the whole FPU environment;
// never std::round, which sends halves away from zero. For values within the range of long long.
inline long long Round(long double v) { return std::llrint(v); }
inline long long Round(double v) { return static_cast<long long>(std::nearbyint(v)); }

}  // namespace orvanel
