// The views draw from tables and a fast hologram; these tests hold them to the pictures of the
// direct evaluation, one expression per pixel, kept here as the reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "model/Legend.h"
#include "render/BuiltTables.h"
#include "render/ColourTables.h"
#include "render/FastFringes.h"
#include "render/PerceptualPalette.h"
#include "render/Views.h"
#include "support/Stores.h"

namespace orvanel {
namespace {

using test::NewStore;
using test::Scene;

constexpr double kPhaseStep = kPi / 120.0;

// ---- The direct evaluation, pixel by pixel ----

Rgb DirectIntensity(ApSample s, bool re2, bool im2) {
  const double re = re2 ? 1.0 : 0.0;
  const double im = im2 ? 1.0 : 0.0;
  const double phi = s.phase * kPhaseStep;
  const double real = s.amplitude * re * std::cos(phi);
  const double imag = s.amplitude * im * std::sin(phi);
  return Grey(static_cast<unsigned>(Round((real * real + imag * imag) * (1.0 / 255.0))));
}

Rgb DirectHologram(ApSample s, double psi) {
  const double a = s.amplitude / 255.0;
  return Grey(static_cast<unsigned>(
      Round(63.75 * (1.0 + a * a + 2.0 * a * std::cos(s.phase * kPhaseStep - psi)))));
}

// The field's and the legend's pictures as the direct evaluation draws them for one view.
void DrawDirect(View view, const FieldStore& store, RasterSet& rasters,
                const ViewSettings& settings) {
  const ColourTables& tables = SharedColourTables();
  const PerceptualPalettes& perceptual = SharedPerceptualPalettes();
  float peak = 0.0f;
  for (int x = 0; x <= store.lastCol; ++x)
    for (int y = 0; y <= store.lastRow; ++y) peak = std::max(peak, store.magnitudes[x][y]);
  const double kx = static_cast<float>(settings.holX * 2.0 * kPi / settings.imageWidth);
  const double ky = static_cast<float>(settings.holY * 2.0 * kPi / settings.imageHeight);
  const int redBand = (settings.animStep + 1) % 30;
  const auto colourOf = [&](ApSample s, int x, int y, bool legend, Rgb old) -> Rgb {
    switch (view) {
      case View::Intensity:
        return DirectIntensity(s, settings.re2, settings.im2);
      case View::Hologram:
        return DirectHologram(s, legend ? y * (2.0 / 3.0) : x * kx + y * ky);
      case View::RbPalette:
        return tables.rb[s.phase % kPhaseSteps];
      case View::UvPalette:
        return tables.yuv[255][s.phase % kPhaseSteps];
      case View::YuvPalette:
        return tables.yuv[s.amplitude][s.phase % kPhaseSteps];
      case View::ZeroLines:
        return ZeroLineColour(s.amplitude, s.phase, legend ? kLegendRedBand : kFieldRedBand);
      case View::Dynamic:
        if (s.phase >> 3 == redBand) return kRed;
        if (s.phase >> 3 == settings.animStep) return Grey(IntensityLevel(s.amplitude));
        return old;
      case View::Phase:
        return perceptual.cyclic[s.phase % kPhaseSteps];
      case View::Complex: {
        const double a = legend ? s.amplitude / 255.0 : store.magnitudes[x][y] / double(peak);
        return perceptual.complex[AmplitudeGrey(a, settings.scale)][s.phase % kPhaseSteps];
      }
    }
    return old;
  };
  for (int x = 0; x <= store.lastCol; ++x)
    for (int y = 0; y <= store.lastRow; ++y)
      rasters.field.SetPixel(
          x, y, colourOf(store.fieldMap[x][y], x, y, false, rasters.field.Pixel(x, y)));
  const bool square = view == View::Intensity || view == View::Hologram;
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y) {
      const bool drawn =
          square || (view == View::Dynamic ? InAnimationDisc(x, y) : InLegendDisc(x, y));
      if (drawn)
        rasters.legend.SetPixel(
            x, y, colourOf(store.legendMap[x][y], x, y, true, rasters.legend.Pixel(x, y)));
    }
}

// Every amplitude and phase byte once over the field, moved along by shift, and the legend
// filled from the same 65536 pairs starting at shift.
void FillAllPairs(FieldStore& store, int shift) {
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store.fieldMap[x][y] = {static_cast<std::uint8_t>(x + shift),
                              static_cast<std::uint8_t>(y + 3 * shift)};
  test::MagnitudesOfBytes(store);
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y) {
      const int k = (x * kLegendSize + y) * 17 + shift * kLegendSize * kLegendSize;
      store.legendMap[x][y] = {static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)};
    }
}

::testing::AssertionResult DrawsAsDirect(View view, const Scene& scene,
                                         const ViewSettings& settings) {
  auto fast = std::make_unique<Scene>(scene);
  auto direct = std::make_unique<Scene>(scene);
  DrawView(view, *fast, *fast, settings);
  DrawDirect(view, *direct, *direct, settings);
  const auto field = test::SameRaster(fast->field, direct->field);
  if (!field) return ::testing::AssertionFailure() << "field: " << field.message();
  const auto legend = test::SameRaster(fast->legend, direct->legend);
  if (!legend) return ::testing::AssertionFailure() << "legend: " << legend.message();
  return ::testing::AssertionSuccess();
}

// The tables made while the program was built are what this process computes: a program built
// with other options or run with another C library would show it here.
TEST(ViewTables, TablesMadeWhileBuildingAreThoseThisProcessComputes) {
  auto legend = std::make_unique<LegendGrid>();
  BuildLegend(*legend);
  EXPECT_TRUE(*legend == kBuiltLegend);
  EXPECT_TRUE(BuildIntensityLevels(true, true) == kBuiltIntensityLevels);
}

TEST(ViewTables, EveryViewDrawsTheDirectPictureOfEveryAmplitudeAndPhase) {
  struct Case {
    View view;
    ViewSettings settings;
  };
  // Every view of the table; the intensity view with each setting of its boxes, the animation
  // at frames of either end of its turn, the others as they start.
  std::vector<Case> cases;
  for (const ViewEntry& entry : Views()) {
    if (entry.view == View::Intensity) {
      for (bool re2 : {false, true})
        for (bool im2 : {false, true})
          cases.push_back({entry.view, test::IntensityBoxes(re2, im2)});
    } else if (entry.animated) {
      for (int step : {0, 7, 28, 29}) cases.push_back({entry.view, test::AnimationFrame(step)});
    } else {
      cases.push_back({entry.view, {}});
    }
  }
  for (const Case& c : cases)
    for (int shift : {0, 1, 77})
      for (auto [lastCol, lastRow] : {std::pair{255, 255}, {99, 49}, {0, 254}}) {
        auto scene = NewStore(lastCol, lastRow);
        FillAllPairs(*scene, shift);
        scene->field.Fill(MakeRgb(1, 254, 77));
        EXPECT_TRUE(DrawsAsDirect(c.view, *scene, c.settings))
            << "view " << ViewName(c.view) << " shift " << shift << " extent " << lastCol << " x "
            << lastRow;
      }
}

// The tilt's cosines and sines are kept from one redraw to the next: a wider extent after a
// narrower one at the same tilt, another tilt, and the first again all draw the direct picture.
TEST(ViewTables, HologramAfterANarrowerExtentAndAnotherTilt) {
  struct Step {
    int holX, holY, lastCol, lastRow;
  };
  for (const Step& s :
       {Step{3, -7, 99, 49}, Step{3, -7, 255, 255}, Step{20, 5, 255, 255}, Step{3, -7, 200, 255}}) {
    auto scene = NewStore(s.lastCol, s.lastRow);
    FillAllPairs(*scene, 1);
    EXPECT_TRUE(DrawsAsDirect(View::Hologram, *scene, test::HologramTilt(s.holX, s.holY)))
        << "tilt " << s.holX << ", " << s.holY << " extent " << s.lastCol << " x " << s.lastRow;
  }
}

// Every amplitude and phase at every pixel position of a column, over tilts across the range
// of the HolX and HolY boxes, the untilted reference (whose levels at phase 60 sit a hair from
// 127.5), tilts past the boxes' range, and ones so steep that only the direct evaluation is used.
TEST(ViewTables, HologramIsTheDirectPictureOverManyTilts) {
  std::vector<std::pair<int, int>> tilts = {{0, 0}, {0, 20}, {128, 0}, {0, 128}, {-128, 97}};
  for (int holX = -50; holX <= 50; holX += 5)
    for (int holY : {-50, -33, -1, 1, 20, 50}) tilts.emplace_back(holX, holY);
  int shift = 0;
  for (auto [holX, holY] : tilts) {
    auto scene = NewStore();
    FillAllPairs(*scene, shift);
    shift = (shift + 37) % 256;
    EXPECT_TRUE(DrawsAsDirect(View::Hologram, *scene, test::HologramTilt(holX, holY)))
        << "holX " << holX << " holY " << holY;
  }
  for (int width : {1, 7}) {
    auto scene = NewStore(200, 255);
    FillAllPairs(*scene, 5);
    ViewSettings settings = test::HologramTilt(50, -50);
    settings.imageWidth = width;
    EXPECT_TRUE(DrawsAsDirect(View::Hologram, *scene, settings)) << "image width " << width;
  }
}

// Where cos(phi - psi) is exactly 0 in the mathematics, a full-amplitude level is 127.5 up to
// the last bits of the library's cosine, which decide the grey: the direct route must decide.
TEST(ViewTables, HologramLevelsAtAHalfFollowTheLibrarysCosine) {
  for (auto [holX, holY] : {std::pair{0, 0}, {0, 20}, {30, 0}, {-50, 50}}) {
    auto scene = NewStore();
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y)
        scene->fieldMap[x][y] = {255, static_cast<std::uint8_t>(60 * ((x + y) % 4))};
    test::FillLegend(*scene, {255, 60});
    EXPECT_TRUE(DrawsAsDirect(View::Hologram, *scene, test::HologramTilt(holX, holY)))
        << "holX " << holX << " holY " << holY;
  }
}

// ---- The fast cosine against the library's over the whole range of its arguments ----

struct FringeAngles {
  double cosX[kFieldSize], sinX[kFieldSize], cosY[kFieldSize], sinY[kFieldSize];
  double kx, ky;
  FringeAngles(int holX, int holY) {
    kx = static_cast<float>(holX * 2.0 * kPi / kFieldSize);
    ky = static_cast<float>(holY * 2.0 * kPi / kFieldSize);
    for (int i = 0; i < kFieldSize; ++i) {
      cosX[i] = std::cos(i * kx);
      sinX[i] = std::sin(i * kx);
      cosY[i] = std::cos(i * ky);
      sinY[i] = std::sin(i * ky);
    }
  }
  double Error(int p, int x, int y) const {
    const double phi = p * kPhaseStep;
    const double fast =
        FringeCosine(std::cos(phi), std::sin(phi), CosOfSum(cosX[x], sinX[x], cosY[y], sinY[y]),
                     SinOfSum(cosX[x], sinX[x], cosY[y], sinY[y]));
    return std::abs(fast - std::cos(phi - (x * kx + y * ky)));
  }
};

TEST(FastFringes, CosineErrorStaysWithinItsBoundAtTheSteepestTilts) {
  // The steepest tilts reach the largest arguments, where the rounding of phi - psi is largest.
  double worst = 0.0;
  for (auto [holX, holY] : {std::pair{50, 50}, {-50, 50}, {128, 0}}) {
    const FringeAngles angles(holX, holY);
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y)
        for (int p = 0; p < 256; p += 5) worst = std::max(worst, angles.Error(p, x, y));
  }
  EXPECT_LE(worst, kFringeCosineErrorBound);
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", worst);
  RecordProperty("worst_error", text);
}

TEST(FastFringes, CosineErrorStaysWithinItsBoundOverEveryTilt) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  double worst = 0.0;
  for (int holX = -50; holX <= 50; ++holX)
    for (int holY = -50; holY <= 50; ++holY) {
      const FringeAngles angles(holX, holY);
      for (int k = 0; k < 150; ++k)
        worst = std::max(worst, angles.Error(byte(random), byte(random), byte(random)));
    }
  EXPECT_LE(worst, kFringeCosineErrorBound);
}

TEST(FastFringes, SettledLevelIsTheRoundedLevelAwayFromHalves) {
  struct Case {
    double level;
    int settled;
  };
  const Case cases[] = {
      {0.0, 0},          {-1e-13, 0},  {0.4999, 0}, {0.5, -1},   {0.5 + 1e-12, -1},
      {0.5 - 1e-12, -1}, {1.5, -1},    {2.5, -1},   {127.5, -1}, {127.5001, 128},
      {254.9, 255},      {255.0, 255}, {64.25, 64}, {63.75, 64},
  };
  for (const Case& c : cases) EXPECT_EQ(SettledLevel(c.level), c.settled) << c.level;
}

}  // namespace
}  // namespace orvanel
