// Every view over grids of many shapes, against a plain computation of each pixel from its own
// sample: the views colour the field in tiles of columns and rows, and a tile's edge, a grid
// whose height is no multiple of four or of a tile, or an extent smaller than the grid must
// give the pixels the sample alone gives, and leave the pixels outside the extent as they were;
// so must a large picture, whose strips of columns two threads draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "render/BuiltTables.h"
#include "render/ColourTables.h"
#include "render/PerceptualPalette.h"
#include "render/Scales.h"
#include "render/Views.h"
#include "support/Stores.h"

namespace orvanel {
namespace {

constexpr Rgb kBefore = MakeRgb(3, 250, 91);  // what the picture held before the view

struct Shape {
  int width, height;     // the grid
  int lastCol, lastRow;  // the extent drawn
};

const Shape kShapes[] = {
    {256, 256, 255, 255},  // the classic grid
    {37, 19, 36, 18},      // odd, narrower than a tile
    {300, 517, 299, 516},  // rows over two tiles and a remainder
    {64, 64, 40, 62},      // an extent inside the grid, the rest blank
    {5, 300, 4, 299},      // fewer columns than a group of four
    {640, 520, 600, 519},  // large enough to be drawn by two threads, strips of it left over
};

const IntensityScale kScales[] = {
    {},
    {ScaleKind::kLog, 40.0, kGammaDefault},
    {ScaleKind::kLog, 73.0, kGammaDefault},
    {ScaleKind::kGamma, kDbRangeDefault, 0.5},
    {ScaleKind::kGamma, kDbRangeDefault, 2.2},
};

// Random bytes (phase bytes 240..255 among them) and magnitudes finer than the bytes, zeros
// and NaNs (black on every scale) among them, on a grid of the shape; the picture filled with
// kBefore.
std::unique_ptr<test::Scene> RandomScene(const Shape& shape, unsigned seed) {
  auto scene = std::make_unique<test::Scene>();
  scene->fieldMap.Resize(shape.width, shape.height);
  scene->magnitudes.Resize(shape.width, shape.height);
  scene->field.Resize(shape.width, shape.height);
  scene->field.Fill(kBefore);
  scene->lastCol = shape.lastCol;
  scene->lastRow = shape.lastRow;
  std::mt19937 random(seed);
  for (int x = 0; x <= shape.lastCol; ++x)
    for (int y = 0; y <= shape.lastRow; ++y) {
      const auto bits = random();
      const auto amplitude = static_cast<std::uint8_t>(bits);
      scene->fieldMap[x][y] = {amplitude, static_cast<std::uint8_t>(bits >> 8)};
      const float fine = float((bits >> 16) & 0xFF) / 256.0f;
      scene->magnitudes[x][y] = amplitude < 3    ? 0.0f
                                : amplitude == 3 ? std::numeric_limits<float>::quiet_NaN()
                                                 : (float(amplitude) + fine) * 0.037f;
    }
  return scene;
}

double PhaseAngle(int phase) { return phase * (kPi / 120.0); }

// The colour of one pixel as its sample gives it; kBefore where the view leaves the pixel.
struct PlainView {
  const test::Scene& scene;
  View view;
  ViewSettings settings;
  IntensityLevels intensity = BuildIntensityLevels(settings.re2, settings.im2);
  double intensityPeak = 0.0;
  double amplitudePeak = 0.0;

  double Weight(int phase) const {
    const double c = std::cos(PhaseAngle(phase));
    const double s = std::sin(PhaseAngle(phase));
    return (settings.re2 ? 1.0 : 0.0) * c * c + (settings.im2 ? 1.0 : 0.0) * s * s;
  }
  void FindPeaks() {
    for (int x = 0; x <= scene.lastCol; ++x)
      for (int y = 0; y <= scene.lastRow; ++y) {
        const double m = scene.magnitudes[x][y];
        intensityPeak = std::max(intensityPeak, m * m * Weight(scene.fieldMap[x][y].phase));
        amplitudePeak = std::max(amplitudePeak, m);
      }
  }

  Rgb Colour(int x, int y) const {
    const ApSample s = scene.fieldMap[x][y];
    const double m = scene.magnitudes[x][y];
    const int step = s.phase % kPhaseSteps;
    const bool linear = settings.scale.kind == ScaleKind::kLinear;
    const auto amplitudeRow = [&] {
      return AmplitudeGrey(m / (amplitudePeak > 0 ? amplitudePeak : 1.0), settings.scale);
    };
    switch (view) {
      case View::Intensity:
        if (linear) return Grey(intensity[s.amplitude][s.phase]);
        return Grey(IntensityGrey(
            m * m * Weight(s.phase) / (intensityPeak > 0 ? intensityPeak : 1.0), settings.scale));
      case View::Hologram: {
        const double kx = float(settings.holX * 2.0 * kPi / settings.imageWidth);
        const double ky = float(settings.holY * 2.0 * kPi / settings.imageHeight);
        const double a = s.amplitude / 255.0;
        const double level =
            63.75 * (1.0 + a * a + 2.0 * a * std::cos(PhaseAngle(s.phase) - (x * kx + y * ky)));
        return Grey(unsigned(Round(level)));
      }
      case View::Dynamic: {
        const int band = s.phase / 8;
        if (band == (settings.animStep + 1) % 30) return kRed;
        if (band == settings.animStep) return Grey(IntensityLevel(s.amplitude));
        return kBefore;
      }
      case View::RbPalette:
        return SharedColourTables().rb[step];
      case View::ZeroLines:
        return ZeroLineColour(s.amplitude, s.phase, kFieldRedBand);
      case View::UvPalette:
        return SharedColourTables().yuv[255][step];
      case View::YuvPalette:
        return SharedColourTables().yuv[linear ? s.amplitude : amplitudeRow()][step];
      case View::Phase:
        return SharedPerceptualPalettes().cyclic[step];
      case View::Complex:
        return SharedPerceptualPalettes().complex[amplitudeRow()][step];
    }
    return kBefore;
  }
};

TEST(ViewPass, EveryPixelIsWhatItsSampleGives) {
  unsigned seed = 1;
  for (const Shape& shape : kShapes)
    for (const ViewEntry& entry : Views())
      for (const IntensityScale& scale : kScales) {
        if (scale.kind != ScaleKind::kLinear && !UsesScale(entry.view)) continue;
        auto scene = RandomScene(shape, seed++);
        ViewSettings settings;
        settings.scale = scale;
        settings.holX = 7;
        settings.holY = -20;
        settings.imageWidth = shape.width;
        settings.imageHeight = shape.height;
        settings.animStep = static_cast<std::uint8_t>(seed % 30);
        settings.im2 = seed % 3 != 0;
        PlainView plain{*scene, entry.view, settings};
        plain.FindPeaks();
        test::Draw(*scene, entry.view, settings);
        FieldRaster want(shape.width, shape.height);
        want.Fill(kBefore);
        for (int x = 0; x <= shape.lastCol; ++x)
          for (int y = 0; y <= shape.lastRow; ++y) want.SetPixel(x, y, plain.Colour(x, y));
        EXPECT_TRUE(test::SameRaster(scene->field, want))
            << entry.name << " " << ScaleName(scale.kind) << " on " << shape.width << " x "
            << shape.height << ", extent " << shape.lastCol + 1 << " x " << shape.lastRow + 1;
      }
}

}  // namespace
}  // namespace orvanel
