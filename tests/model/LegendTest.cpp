#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "model/FieldStore.h"
#include "model/Legend.h"

namespace orvanel {
namespace {

LegendGrid BuiltLegend() {
  LegendGrid legend{};
  BuildLegend(legend);
  return legend;
}

struct LegendCase {
  int x, y;
  int amplitude, phase;
};

TEST(BuildLegend, KnownSamples) {
  const LegendCase cases[] = {
      // the centre and its four neighbours
      {32, 32, 7, 239},
      {32, 33, 15, 239},
      {33, 32, 15, 72},
      {31, 32, 15, 192},
      {32, 31, 15, 132},
      // the outer ring on the axes, reached once where a half rounds to 64 or to 0
      {32, 64, 255, 0},
      {64, 32, 255, 60},
      {32, 0, 255, 120},
      {0, 32, 255, 180},
      // corners of the square lie beyond every ring
      {0, 0, 0, 0},
      {64, 64, 0, 0},
      {0, 64, 0, 0},
      {64, 0, 0, 0},
  };
  const LegendGrid legend = BuiltLegend();
  for (const LegendCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.x << "][" << c.y << "]");
    EXPECT_EQ(legend[c.x][c.y].amplitude, c.amplitude);
    EXPECT_EQ(legend[c.x][c.y].phase, c.phase);
  }
}

TEST(BuildLegend, DiscHasExactlySixteenHoles) {
  const std::set<std::pair<int, int>> holes = {
      {5, 15}, {5, 49},  {8, 11}, {8, 53},  {11, 8},  {11, 56}, {15, 5},  {15, 59},
      {49, 5}, {49, 59}, {53, 8}, {53, 56}, {56, 11}, {56, 53}, {59, 15}, {59, 49},
  };
  const LegendGrid legend = BuiltLegend();
  int reached = 0;
  for (int x = 0; x < kLegendSize; ++x) {
    for (int y = 0; y < kLegendSize; ++y) {
      const int dx = x - kLegendCentre, dy = y - kLegendCentre;
      if (dx * dx + dy * dy >= kLegendCentre * kLegendCentre) continue;
      const ApSample s = legend[x][y];
      if (holes.count({x, y})) {
        EXPECT_EQ(s, ApSample{}) << "[" << x << "][" << y << "] should be unreached";
      } else {
        EXPECT_NE(s.amplitude, 0) << "[" << x << "][" << y << "] should be reached";
        ++reached;
      }
    }
  }
  EXPECT_EQ(reached, 3189);
}

// The last write wins, so a sample on an axis keeps the largest angle step that reaches it.
TEST(BuildLegend, AxesKeepTheLargestAngleStep) {
  const LegendGrid legend = BuiltLegend();
  for (int d = 1; d <= 32; ++d) {
    SCOPED_TRACE(testing::Message() << "distance " << d);
    EXPECT_EQ(legend[kLegendCentre][kLegendCentre + d].phase, d <= 19 ? 239 : 0);
    if (d >= 20) {
      EXPECT_EQ(legend[kLegendCentre + d][kLegendCentre].phase, 60);
    }
  }
}

TEST(BuildLegend, AmplitudeGrowsEightPerPixel) {
  const LegendGrid legend = BuiltLegend();
  for (int x = 0; x < kLegendSize; ++x) {
    for (int y = 0; y < kLegendSize; ++y) {
      const int amplitude = legend[x][y].amplitude;
      if (amplitude == 0) continue;
      // A ring of radius r lands within half a pixel of it on each axis, so the bound is loose.
      const double d = std::hypot(x - kLegendCentre, y - kLegendCentre);
      EXPECT_GE(amplitude, 8 * d - 1) << "[" << x << "][" << y << "]";
      EXPECT_LE(amplitude, 8 * d + 9) << "[" << x << "][" << y << "]";
    }
  }
}

// The legend as it was first built, one sinl and cosl per ring and angle: the sines and cosines
// computed once per angle must give the very same samples.
TEST(BuildLegend, EqualsTheLegendOfOneEvaluationPerRingAndAngle) {
  LegendGrid reference{};
  for (int i = 0; i < 64; ++i) {
    const long double r = i * 0.5L;
    for (int j = 0; j < kPhaseSteps; ++j) {
      const long double t = j * (kPiL / 120.0L);
      const long long x = Round(32.0L + r * sinl(t));
      const long long y = Round(32.0L + r * cosl(t));
      reference[std::size_t(x)][std::size_t(y)] = {static_cast<std::uint8_t>(4 * i + 3),
                                                   static_cast<std::uint8_t>(j)};
    }
  }
  const LegendGrid legend = BuiltLegend();
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y)
      ASSERT_EQ(legend[x][y], reference[x][y]) << "[" << x << "][" << y << "]";
}

}  // namespace
}  // namespace orvanel
