#include "model/Legend.h"

#include <array>
#include <cmath>

namespace orvanel {

void BuildLegend(LegendGrid& legend) {
  constexpr int kRings = 64;
  // Extended precision with the C library's sinl/cosl: on the axes the sine and cosine are
  // exactly +-1, so the odd rings land exactly on halves, which then go to the even neighbour.
  // Every ring samples the same 240 angles, so each sine and cosine is evaluated once.
  std::array<long double, kPhaseSteps> sines;
  std::array<long double, kPhaseSteps> cosines;
  for (int j = 0; j < kPhaseSteps; ++j) {
    const long double t = j * (kPiL / 120.0L);
    sines[std::size_t(j)] = sinl(t);
    cosines[std::size_t(j)] = cosl(t);
  }
  for (int i = 0; i < kRings; ++i) {
    const long double r = i * 0.5L;
    for (int j = 0; j < kPhaseSteps; ++j) {
      const long long x = Round(32.0L + r * sines[std::size_t(j)]);
      const long long y = Round(32.0L + r * cosines[std::size_t(j)]);
      ApSample& s = legend[std::size_t(x)][std::size_t(y)];
      s.amplitude = static_cast<std::uint8_t>(4 * i + 3);
      s.phase = static_cast<std::uint8_t>(j);
    }
  }
}

const LegendGrid& BuiltLegend() {
#ifdef ORVANEL_TABLES_AT_RUN_TIME
  static const LegendGrid legend = [] {
    LegendGrid grid{};
    BuildLegend(grid);
    return grid;
  }();
  return legend;
#else
  return kBuiltLegend;
#endif
}

}  // namespace orvanel
