#include "render/Views.h"

#include <cmath>

namespace orvanel {

namespace {

constexpr double kPhaseStep = kPi / 120.0;  // radians per phase step
constexpr double kHologramScale = 63.75;    // 255 / 4: the brightest fringe, |1 + 1|^2, is 255
constexpr int kBands = 30;  // the animation cuts the circle into bands of 8 phase steps
constexpr int kBandShift = 3;
constexpr int kZeroLineColumnStride = 25;
constexpr int kLegendRedBand = 6;
constexpr int kFieldRedBand = 5;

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
void DrawLegendDisc(FieldStore& store, ColourOf colourOf) {
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y)
      if (InLegendDisc(x, y)) store.LegendRaster.SetPixel(x, y, colourOf(store.LegendMap[x][y]));
}

template <typename ColourOf>
void DrawField(FieldStore& store, ColourOf colourOf) {
  for (int x = 0; x <= store.LastCol; ++x)
    for (int y = 0; y <= store.LastRow; ++y)
      store.MainRaster.SetPixel(x, y, colourOf(store.FieldMap[x][y]));
}

}  // namespace

std::uint8_t IntensityLevel(std::uint8_t amplitude) {
  const double a = amplitude / 255.0;
  return static_cast<std::uint8_t>(Round(a * a * 255.0));
}

void DrawIntensity(FieldStore& store, bool re2, bool im2) {
  const double re = re2 ? 1.0 : 0.0;
  const double im = im2 ? 1.0 : 0.0;
  auto colourOf = [re, im](ApSample s) {
    const double phi = PhaseAngle(s.phase);
    const double real = s.amplitude * re * std::cos(phi);
    const double imag = s.amplitude * im * std::sin(phi);
    return GreyOf((real * real + imag * imag) * (1.0 / 255.0));
  };
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y)
      store.LegendRaster.SetPixel(x, y, colourOf(store.LegendMap[x][y]));
  DrawField(store, colourOf);
}

void DrawHologram(FieldStore& store, int holX, int holY, int imageWidth, int imageHeight) {
  // The legend's reference is tilted along the rows only, whatever the field's tilt is.
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y)
      store.LegendRaster.SetPixel(x, y, HologramColor(store.LegendMap[x][y], y * 2 / 3.0));

  // The tilt per pixel is held in single precision; that rounding shows in the fringes.
  const double kx = static_cast<float>(holX * 2.0 * kPi / imageWidth);
  const double ky = static_cast<float>(holY * 2.0 * kPi / imageHeight);
  for (int x = 0; x <= store.LastCol; ++x)
    for (int y = 0; y <= store.LastRow; ++y)
      store.MainRaster.SetPixel(x, y, HologramColor(store.FieldMap[x][y], x * kx + y * ky));
}

void DrawPalette(FieldStore& store, const ColourTables& tables, Palette palette) {
  auto colourOf = [&tables, palette](ApSample s) {
    const int p = TableColumn(s.phase);
    switch (palette) {
      case Palette::RB:
        return tables.RbPalette[p];
      case Palette::UV:
        return tables.YuvTable[kAmplitudeLevels - 1][p];
      case Palette::YUV:
        break;
    }
    return tables.YuvTable[s.amplitude][p];
  };
  DrawLegendDisc(store, colourOf);
  DrawField(store, colourOf);
}

TColor ZeroLineColor(std::uint8_t amplitude, std::uint8_t phase, int w) {
  // Red where the imaginary part changes sign (phase 0, pi), blue where the real part does
  // (pi/2, 3pi/2); each band reaches 6 steps towards growing phase. Bytes >= 240 stay grey.
  if (phase < w || (phase >= 120 && phase <= 125)) return kRed;
  if ((phase >= 60 && phase <= 65) || (phase >= 180 && phase <= 185)) return kBlue;
  return Grey(IntensityLevel(amplitude));
}

void DrawZeroLines(FieldStore& store, const std::function<void()>& beforeColumn) {
  DrawLegendDisc(store,
                 [](ApSample s) { return ZeroLineColor(s.amplitude, s.phase, kLegendRedBand); });
  for (int x = 0; x <= store.LastCol; ++x) {
    if (x % kZeroLineColumnStride == 0 && beforeColumn) beforeColumn();
    for (int y = 0; y <= store.LastRow; ++y) {
      const ApSample s = store.FieldMap[x][y];
      store.MainRaster.SetPixel(x, y, ZeroLineColor(s.amplitude, s.phase, kFieldRedBand));
    }
  }
}

void PaintAnimationFrame(FieldStore& store) {
  const int redBand = (store.AnimStep + 1) % kBands;
  const int greyBand = store.AnimStep;
  // Bands 30 and 31 (phase bytes 240..255) match neither test and are never painted.
  auto paint = [redBand, greyBand](auto& raster, int x, int y, ApSample s) {
    const int band = s.phase >> kBandShift;
    if (band == redBand)
      raster.SetPixel(x, y, kRed);
    else if (band == greyBand)
      raster.SetPixel(x, y, Grey(IntensityLevel(s.amplitude)));
  };
  for (int x = 0; x <= store.LastCol; ++x)
    for (int y = 0; y <= store.LastRow; ++y) paint(store.MainRaster, x, y, store.FieldMap[x][y]);
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y)
      if (InAnimationDisc(x, y)) paint(store.LegendRaster, x, y, store.LegendMap[x][y]);
}

}  // namespace orvanel
