// The intensity scales against values worked out by hand, and the scaled views against a plain
// computation over the store's magnitudes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/PerceptualPalette.h"
#include "render/Scales.h"
#include "render/Views.h"
#include "support/Stores.h"

namespace orvanel {
namespace {

constexpr IntensityScale kLinear{};
constexpr IntensityScale Log(double range) { return {ScaleKind::kLog, range, kGammaDefault}; }
constexpr IntensityScale Gamma(double gamma) { return {ScaleKind::kGamma, kDbRangeDefault, gamma}; }

struct GreyCase {
  const char* what;
  double fraction;
  IntensityScale scale;
  unsigned intensityGrey;
  unsigned amplitudeGrey;
};

// Grey levels of the fraction f of the peak, worked out by hand:
// log: 255 (1 + 10 log10 f / range) for an intensity, 255 (1 + 20 log10 f / range) for an
// amplitude; gamma: 255 f^g (both); linear: 255 f (both). Halves go to the even level.
const GreyCase kGreyCases[] = {
    {"peak, log 40", 1.0, Log(40), 255, 255},
    {"-10 dB (amplitude -20 dB), log 40", 0.1, Log(40), 191, 128},  // 191.25; 127.5 -> 128
    {"-30 dB, log 40", 1e-3, Log(40), 64, 0},                       // 63.75; -60 dB clipped
    {"-40 dB is black, log 40", 1e-4, Log(40), 0, 0},
    {"below the range, log 40", 1e-7, Log(40), 0, 0},
    {"zero, log 40", 0.0, Log(40), 0, 0},
    {"-90 dB, log 120", 1e-9, Log(120), 64, 0},      // 63.75; -180 dB clipped
    {"-3.0103 dB, log 10", 0.5, Log(10), 178, 101},  // 178.24; 101.49
    {"half, gamma 2", 0.5, Gamma(2), 64, 64},        // 63.75
    {"0.16, gamma 0.5", 0.16, Gamma(0.5), 102, 102},
    {"0.64, gamma 0.5", 0.64, Gamma(0.5), 204, 204},
    {"zero, gamma 0.5", 0.0, Gamma(0.5), 0, 0},
    {"half, linear: 127.5 to the even 128", 0.5, kLinear, 128, 128},
    {"peak, linear", 1.0, kLinear, 255, 255},
};

TEST(Scales, GreyLevelsOfFractionsOfThePeak) {
  for (const GreyCase& c : kGreyCases) {
    EXPECT_EQ(IntensityGrey(c.fraction, c.scale), c.intensityGrey) << c.what;
    EXPECT_EQ(AmplitudeGrey(c.fraction, c.scale), c.amplitudeGrey) << c.what;
  }
}

TEST(Scales, NamesGoBothWays) {
  for (ScaleKind kind : {ScaleKind::kLinear, ScaleKind::kLog, ScaleKind::kGamma})
    EXPECT_EQ(ScaleFromName(ScaleName(kind)), kind);
  EXPECT_FALSE(ScaleFromName("db"));
  EXPECT_FALSE(ScaleFromName("Log"));
}

// A field whose magnitudes span 100 dB in intensity, far beyond the amplitude bytes (all but the
// peak's are 0): the log view shows each decade, read from the magnitudes, with the Re2 and Im2
// boxes' terms of the phase byte.
TEST(Scales, ScaledIntensityReadsTheMagnitudesOverTheirPeak) {
  auto scene = test::NewStore(9, 0);
  for (int x = 0; x <= 9; ++x) {
    // Amplitude 10^-x/2 relative to 3 (the unit is the input's own): intensity 10^-x of the peak.
    scene->magnitudes[x][0] = float(3.0 * std::pow(10.0, -x / 2.0));
    scene->fieldMap[x][0] = {static_cast<std::uint8_t>(x == 0 ? 255 : 0), 0};
  }
  ViewSettings settings;
  settings.scale = Log(90);
  test::Draw(*scene, View::Intensity, settings);
  // 255 (1 - 10 x / 90): 255 - 28.33 x.
  const unsigned want[] = {255, 227, 198, 170, 142, 113, 85, 57, 28, 0};
  for (int x = 0; x <= 9; ++x) EXPECT_EQ(scene->field.Pixel(x, 0), Grey(want[x])) << "x " << x;
  // Only the real part (Re2 alone): phase 60 steps (pi / 2) has none, so it is black, and the
  // peak is that of the real parts.
  scene->fieldMap[0][0].phase = 60;
  settings.im2 = false;
  test::Draw(*scene, View::Intensity, settings);
  EXPECT_EQ(scene->field.Pixel(0, 0), kBlack);
  EXPECT_EQ(scene->field.Pixel(1, 0), Grey(255));
}

// The amplitude-phase views take their row of the table from the amplitude's level on the scale.
TEST(Scales, AmplitudePhaseViewsTakeTheScaledAmplitudeAsTheirRow) {
  auto scene = test::NewStore(3, 0);
  const float magnitudes[] = {2.0f, 0.2f, 0.02f, 0.0f};
  for (int x = 0; x <= 3; ++x) {
    scene->magnitudes[x][0] = magnitudes[x];
    scene->fieldMap[x][0] = {static_cast<std::uint8_t>(255 / (x + 1)),
                             static_cast<std::uint8_t>(50 * x)};
  }
  ViewSettings settings;
  settings.scale = Log(40);
  // Amplitudes 1, 0.1, 0.01 of the peak: 0, -20, -40 dB: rows 255, 127.5 -> 128, 0.
  const unsigned rows[] = {255, 128, 0, 0};
  test::Draw(*scene, View::Complex, settings);
  for (int x = 0; x <= 3; ++x)
    EXPECT_EQ(scene->field.Pixel(x, 0), SharedPerceptualPalettes().complex[rows[x]][50 * x]) << x;
  test::Draw(*scene, View::YuvPalette, settings);
  for (int x = 0; x <= 3; ++x)
    EXPECT_EQ(scene->field.Pixel(x, 0), SharedColourTables().yuv[rows[x]][50 * x]) << x;
}

}  // namespace
}  // namespace orvanel
