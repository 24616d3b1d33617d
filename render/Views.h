#pragma once
// One drawing function per view. Each writes MainRaster (inside the extent only) and
// LegendRaster, and nothing else; stopping the timer and showing the rasters is the viewer's job.

#include <cstdint>
#include <functional>

#include "field/FieldStore.h"
#include "render/ColourTables.h"

namespace orvanel {

// Intensity: grey Round(((A re cos phi)^2 + (A im sin phi)^2) / 255), re and im 1 or 0 as the
// Re2 and Im2 boxes are checked. Whole legend square, then the field.
void DrawIntensity(FieldStore& store, bool re2, bool im2);

// Hologram: grey Round(63.75 (1 + a^2 + 2a cos(phi - psi))). The legend's reference is tilted
// 2/3 rad per row; the field's by holX turns across imageWidth and holY across imageHeight,
// each per-pixel tilt rounded to single precision once.
void DrawHologram(FieldStore& store, int holX, int holY, int imageWidth = kFieldSize,
                  int imageHeight = kFieldSize);

enum class Palette { RB, UV, YUV };
// The palette views colour the legend disc (distance^2 < 1024) and the field by table lookup.
void DrawPalette(FieldStore& store, const ColourTables& tables, Palette palette);

// Zero lines of Re (blue) and Im (red); w is the width of the first red band (6 legend, 5 field).
TColor ZeroLineColor(std::uint8_t amplitude, std::uint8_t phase, int w);
// beforeColumn is called before the pixels of every field column that is a multiple of 25.
void DrawZeroLines(FieldStore& store, const std::function<void()>& beforeColumn = {});

// True when legend pixel (x, y) lies in the disc that the palette and zero-line views draw.
constexpr bool InLegendDisc(int x, int y) {
  return (x - kLegendCentre) * (x - kLegendCentre) + (y - kLegendCentre) * (y - kLegendCentre) <
         1024;
}
// The smaller disc of the animation, radius 31.8.
constexpr bool InAnimationDisc(int x, int y) {
  return (x - kLegendCentre) * (x - kLegendCentre) + (y - kLegendCentre) * (y - kLegendCentre) <=
         1011;
}

// Paints one frame of the dynamic-phase sweep for the current AnimStep (already advanced):
// band (AnimStep + 1) mod 30 red, band AnimStep grey intensity, the rest untouched.
void PaintAnimationFrame(FieldStore& store);

// Grey level Round(A^2 / 255) used by the zero-line and dynamic views.
std::uint8_t IntensityLevel(std::uint8_t amplitude);

}  // namespace orvanel
