#pragma once
// Basic types of the field model: samples, colours, and the one rounding rule of the program.

#include <cmath>
#include <cstdint>

namespace orvanel {

// 0x00BBGGRR: red + 256 * green + 65536 * blue.
using TColor = std::uint32_t;

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0x000000;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

constexpr TColor MakeColor(unsigned red, unsigned green, unsigned blue) {
  return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}
constexpr TColor Grey(unsigned level) { return MakeColor(level, level, level); }
constexpr unsigned RedOf(TColor c) { return c & 0xFF; }
constexpr unsigned GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr unsigned BlueOf(TColor c) { return (c >> 16) & 0xFF; }

// One sample of the complex field, stored as in a map file: amplitude byte, then phase byte.
struct ApSample {
  std::uint8_t amplitude = 0;  // 255 is full amplitude
  std::uint8_t phase = 0;      // in steps of pi/120; 0..239 is one turn
  friend bool operator==(const ApSample&, const ApSample&) = default;
};
static_assert(sizeof(ApSample) == 2);

constexpr int kFieldSize = 256;    // FieldMap and MainRaster are kFieldSize x kFieldSize
constexpr int kLegendSize = 65;    // LegendMap and LegendRaster
constexpr int kLegendCentre = 32;  // centre sample of the legend
constexpr int kPhaseSteps = 240;   // phase steps in one turn
constexpr long double kPiL = 3.141592653589793238462643383279502884L;
constexpr double kPi = 3.141592653589793238462643383279502884;

// Round to the nearest integer, an exact half to the even neighbour (0.5 -> 0, 1.5 -> 2).
// nearbyint under the default rounding mode; never std::round, which sends halves away from zero.
inline long long Round(long double v) { return static_cast<long long>(std::nearbyintl(v)); }
inline long long Round(double v) { return static_cast<long long>(std::nearbyint(v)); }

}  // namespace orvanel
