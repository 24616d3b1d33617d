// The perceptual palettes measured in CIELAB from the colours the program draws with, through a
// conversion written here (sRGB to XYZ to L*a*b*, D65), apart from the one that made them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/PerceptualPalette.h"

namespace orvanel {
namespace {

struct Lab {
  double l, a, b;
};

double Decoded(unsigned channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LabF(double t) {
  constexpr double kEpsilon = 216.0 / 24389.0;
  constexpr double kKappa = 24389.0 / 27.0;
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

Lab LabOf(Rgb c) {
  const double r = Decoded(RedOf(c));
  const double g = Decoded(GreenOf(c));
  const double b = Decoded(BlueOf(c));
  // The sRGB primaries' XYZ (IEC 61966-2-1), over the D65 white.
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  return {116.0 * LabF(y) - 16.0, 500.0 * (LabF(x) - LabF(y)), 200.0 * (LabF(y) - LabF(z))};
}

double DeltaE(const Lab& p, const Lab& q) { return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b); }

TEST(PerceptualPalette, CyclicPaletteHasOneLightness) {
  const CyclicPalette& cyclic = SharedPerceptualPalettes().cyclic;
  for (int p = 0; p < kPhaseSteps; ++p)
    EXPECT_NEAR(LabOf(cyclic[p]).l, kCyclicLightness, 2.0) << "phase step " << p;
}

// One step of 240 is about 1.3 units of colour difference, finer than the 8-bit channels
// resolve, so evenness is measured over 24 arcs of 10 steps (pi / 12), the last of which closes
// the wheel from step 230 back to 0; no single step, the closing one included, may jump.
TEST(PerceptualPalette, CyclicPaletteHasEvenStepsAndCloses) {
  const CyclicPalette& cyclic = SharedPerceptualPalettes().cyclic;
  constexpr int kArc = 10;
  std::vector<double> arcs;
  for (int p = 0; p < kPhaseSteps; p += kArc)
    arcs.push_back(DeltaE(LabOf(cyclic[p]), LabOf(cyclic[(p + kArc) % kPhaseSteps])));
  double mean = 0.0;
  for (double d : arcs) mean += d / double(arcs.size());
  EXPECT_GT(mean, 8.0) << "a wheel this faint shows little of the phase";
  for (std::size_t i = 0; i < arcs.size(); ++i)
    EXPECT_NEAR(arcs[i], mean, 0.15 * mean) << "arc from step " << i * kArc;
  for (int p = 0; p < kPhaseSteps; ++p)
    EXPECT_LT(DeltaE(LabOf(cyclic[p]), LabOf(cyclic[(p + 1) % kPhaseSteps])), 3.0) << "step " << p;
  // Not a constant: the wheel goes round, opposite phases lie far apart.
  EXPECT_GT(DeltaE(LabOf(cyclic[0]), LabOf(cyclic[kPhaseSteps / 2])), 60.0);
}

// The complex palette's lightness follows the amplitude's level, L* = L0 level / 255, with the
// full level the cyclic palette itself and level 0 black.
TEST(PerceptualPalette, ComplexPaletteLightnessFollowsTheLevel) {
  const PerceptualPalettes& palettes = SharedPerceptualPalettes();
  EXPECT_TRUE(palettes.complex[kAmplitudeLevels - 1] == palettes.cyclic);
  for (int level : {0, 1, 16, 64, 128, 200, 254})
    for (int p = 0; p < kPhaseSteps; p += 7)
      EXPECT_NEAR(LabOf(palettes.complex[level][p]).l, kCyclicLightness * level / 255.0, 2.0)
          << "level " << level << " phase step " << p;
  for (int p = 0; p < kPhaseSteps; ++p) EXPECT_EQ(palettes.complex[0][p], kBlack);
}

}  // namespace
}  // namespace orvanel
