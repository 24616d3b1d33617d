#pragma once
// The colour bar: the key of a view's colours as a ramp with labelled ticks, drawn beside the
// field picture in the window and appended to the right of a saved picture. The intensity
// views (intensity, hologram, zero lines, dynamic phase) get the grey ramp from black at the
// bottom to the peak at the top, labelled with the intensity's fraction of the peak (linear and
// power-law scales) or its decibels below the peak (log scale); the phase views (RB, UV, YUV,
// phase, complex) get the phase ramp of their palette at full amplitude, from -pi at the bottom
// to pi at the top. The labels are drawn with a small built-in font, so that a picture saved
// without the window has them too.

#include <string>
#include <vector>

#include "render/Raster.h"
#include "render/Scales.h"
#include "render/Views.h"

namespace orvanel {

// The bar's width in pixels, beside a picture of any width (see ColourBarWidth).
inline constexpr int kColourBarWidth = 64;

// A tick of the ramp: where it sits (0 at the bottom, 1 at the top) and its label ('-' is the
// minus sign, 'p' the letter pi).
struct ColourBarTick {
  double position;
  std::string label;
  friend bool operator==(const ColourBarTick&, const ColourBarTick&) = default;
};

// Whether the view's key is the phase ramp (else the grey ramp of the intensity).
bool HasPhaseBar(View view);
// The colour of the ramp at a position (0 bottom .. 1 top).
Rgb ColourBarColour(View view, double position);
// The labelled ticks of the view's bar, from the bottom up.
std::vector<ColourBarTick> ColourBarTicks(View view, const IntensityScale& scale);

// The width of the bar appended to a picture pictureWidth wide: kColourBarWidth and the few
// pixels that make the whole a multiple of 4 wide (the grey files keep whole groups of 4).
int ColourBarWidth(int pictureWidth);

// Draws the bar into the columns left..left + width - 1 of the raster, all its rows: white
// background, the ramp framed in black, ticks and labels in black.
void DrawColourBar(FieldRaster& raster, int left, int width, View view,
                   const IntensityScale& scale);

// The top-left width x height pixels of a picture (rows rasterWidth long) with the bar on
// their right.
FieldRaster WithColourBar(const Rgb* pixels, int rasterWidth, int width, int height, View view,
                          const IntensityScale& scale);

// The width in pixels of a label in the built-in font, and the label drawn with its top-left
// corner at (x, y), clipped to the raster.
int LabelWidth(const std::string& label);
void DrawLabel(FieldRaster& raster, int x, int y, const std::string& label, Rgb colour);
inline constexpr int kLabelHeight = 7;

}  // namespace orvanel
