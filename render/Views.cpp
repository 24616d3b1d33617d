#include "render/Views.h"

#include <array>
#include <cmath>

namespace orvanel {

namespace {

constexpr double kPhaseStep = kPi / 120.0;  // radians per phase step
constexpr double kHologramScale = 63.75;    // 255 / 4: the brightest fringe, |1 + 1|^2, is 255
constexpr double kLegendTiltPerRow = 2.0 / 3.0;
// The animation cuts the circle into 30 bands of 8 phase steps.
constexpr int kBands = 30;
constexpr int kBandShift = 3;
constexpr int kZeroLineColumnStride = 25;
// Zero-line bands: each reaches 6 steps from a zero crossing towards growing phase.
constexpr int kHalfTurn = 120;
constexpr int kQuarterTurn = 60;
constexpr int kThreeQuarterTurn = 180;
constexpr int kBandWidth = 6;

constexpr std::array<std::string_view, kViewCount> kViewNames = {
    "intensity", "hologram", "dynamic", "rb", "zero", "uv", "yuv"};

double PhaseAngle(std::uint8_t phase) { return phase * kPhaseStep; }

// Phase bytes 240..255 can come straight from a map file; they are shown as the phase they
// denote, one turn lower, so that the 240-column tables are never read past their end.
int TableColumn(std::uint8_t phase) { return phase % kPhaseSteps; }

TColor GreyOf(double level) { return Grey(static_cast<unsigned>(Round(level))); }

TColor HologramColor(ApSample s, double psi) {
  const double a = s.amplitude / 255.0;
  return GreyOf(kHologramScale * (1.0 + a * a + 2.0 * a * std::cos(PhaseAngle(s.phase) - psi)));
}

template <typename ColourOf>
void DrawLegendSquare(const FieldStore& store, RasterSet& rasters, ColourOf colourOf) {
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y)
      rasters.LegendRaster.SetPixel(x, y, colourOf(store.LegendMap[x][y], y));
}

template <typename ColourOf>
void DrawLegendDisc(const FieldStore& store, RasterSet& rasters, ColourOf colourOf) {
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y)
      if (InLegendDisc(x, y)) rasters.LegendRaster.SetPixel(x, y, colourOf(store.LegendMap[x][y]));
}

template <typename ColourOf>
void DrawField(const FieldStore& store, RasterSet& rasters, ColourOf colourOf) {
  for (int x = 0; x <= store.LastCol; ++x)
    for (int y = 0; y <= store.LastRow; ++y)
      rasters.MainRaster.SetPixel(x, y, colourOf(store.FieldMap[x][y]));
}

void DrawIntensity(const FieldStore& store, RasterSet& rasters, bool re2, bool im2) {
  const double re = re2 ? 1.0 : 0.0;
  const double im = im2 ? 1.0 : 0.0;
  auto colourOf = [re, im](ApSample s) {
    const double phi = PhaseAngle(s.phase);
    const double real = s.amplitude * re * std::cos(phi);
    const double imag = s.amplitude * im * std::sin(phi);
    return GreyOf((real * real + imag * imag) * (1.0 / 255.0));
  };
  DrawLegendSquare(store, rasters, [&colourOf](ApSample s, int) { return colourOf(s); });
  DrawField(store, rasters, colourOf);
}

void DrawHologram(const FieldStore& store, RasterSet& rasters, const ViewSettings& settings) {
  // The legend's reference is tilted along the rows only, whatever the field's tilt is.
  DrawLegendSquare(store, rasters,
                   [](ApSample s, int y) { return HologramColor(s, y * kLegendTiltPerRow); });
  // The tilt per pixel is held in single precision; that rounding shows in the fringes.
  const double kx = static_cast<float>(settings.holX * 2.0 * kPi / settings.imageWidth);
  const double ky = static_cast<float>(settings.holY * 2.0 * kPi / settings.imageHeight);
  for (int x = 0; x <= store.LastCol; ++x)
    for (int y = 0; y <= store.LastRow; ++y)
      rasters.MainRaster.SetPixel(x, y, HologramColor(store.FieldMap[x][y], x * kx + y * ky));
}

void DrawPalette(const FieldStore& store, RasterSet& rasters, View view) {
  const ColourTables& tables = SharedColourTables();
  auto colourOf = [&tables, view](ApSample s) {
    const int p = TableColumn(s.phase);
    if (view == View::RbPalette) return tables.RbPalette[p];
    if (view == View::UvPalette) return tables.YuvTable[kAmplitudeLevels - 1][p];
    return tables.YuvTable[s.amplitude][p];
  };
  DrawLegendDisc(store, rasters, colourOf);
  DrawField(store, rasters, colourOf);
}

void DrawZeroLines(const FieldStore& store, RasterSet& rasters,
                   const std::function<void()>& beforeColumn) {
  DrawLegendDisc(store, rasters,
                 [](ApSample s) { return ZeroLineColor(s.amplitude, s.phase, kLegendRedBand); });
  for (int x = 0; x <= store.LastCol; ++x) {
    if (x % kZeroLineColumnStride == 0 && beforeColumn) beforeColumn();
    for (int y = 0; y <= store.LastRow; ++y) {
      const ApSample s = store.FieldMap[x][y];
      rasters.MainRaster.SetPixel(x, y, ZeroLineColor(s.amplitude, s.phase, kFieldRedBand));
    }
  }
}

void PaintAnimationFrame(const FieldStore& store, RasterSet& rasters, std::uint8_t animStep) {
  const int redBand = (animStep + 1) % kBands;
  const int greyBand = animStep;
  // Bands 30 and 31 (phase bytes 240..255) match neither test and are never painted.
  auto paint = [redBand, greyBand](auto& raster, int x, int y, ApSample s) {
    const int band = s.phase >> kBandShift;
    if (band == redBand)
      raster.SetPixel(x, y, kRed);
    else if (band == greyBand)
      raster.SetPixel(x, y, Grey(IntensityLevel(s.amplitude)));
  };
  for (int x = 0; x <= store.LastCol; ++x)
    for (int y = 0; y <= store.LastRow; ++y)
      paint(rasters.MainRaster, x, y, store.FieldMap[x][y]);
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y)
      if (InAnimationDisc(x, y)) paint(rasters.LegendRaster, x, y, store.LegendMap[x][y]);
}

}  // namespace

std::string_view ViewName(View view) { return kViewNames[std::size_t(view)]; }

std::optional<View> ViewFromName(std::string_view name) {
  for (std::size_t i = 0; i < kViewNames.size(); ++i)
    if (kViewNames[i] == name) return View(i);
  return std::nullopt;
}

std::uint8_t IntensityLevel(std::uint8_t amplitude) {
  const double a = amplitude / 255.0;
  return static_cast<std::uint8_t>(Round(a * a * 255.0));
}

TColor ZeroLineColor(std::uint8_t amplitude, std::uint8_t phase, int redBand) {
  // Red where the imaginary part changes sign (phase 0, pi), blue where the real part does
  // (pi/2, 3pi/2). Bytes >= 240 stay grey.
  const auto inBand = [phase](int start) { return phase >= start && phase < start + kBandWidth; };
  if (phase < redBand || inBand(kHalfTurn)) return kRed;
  if (inBand(kQuarterTurn) || inBand(kThreeQuarterTurn)) return kBlue;
  return Grey(IntensityLevel(amplitude));
}

void DrawView(View view, const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
              const std::function<void()>& beforeZeroLineColumn) {
  switch (view) {
    case View::Intensity:
      DrawIntensity(store, rasters, settings.re2, settings.im2);
      return;
    case View::Hologram:
      DrawHologram(store, rasters, settings);
      return;
    case View::Dynamic:
      PaintAnimationFrame(store, rasters, settings.animStep);
      return;
    case View::RbPalette:
    case View::UvPalette:
    case View::YuvPalette:
      DrawPalette(store, rasters, view);
      return;
    case View::ZeroLines:
      DrawZeroLines(store, rasters, beforeZeroLineColumn);
      return;
  }
}

}  // namespace orvanel
