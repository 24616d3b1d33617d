#pragma once
// The views of the field, and the one table of them. A view reads the field store and writes
// the field raster (inside the extent only) and the legend raster, and nothing else; stopping the
// timer and showing the rasters is the viewer's job. Everything that shows a view (the viewer,
// the window's radio buttons, orvanel-render, the Python module, the tests) reads it from the
// table, so that a new view is its drawing function and its row.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/FieldStore.h"
#include "render/ColourTables.h"
#include "render/Raster.h"
#include "render/Scales.h"

namespace orvanel {

// The specified views, then the perceptual ones (Phase, Complex), which have a row of their own.
enum class View {
  Intensity,
  Hologram,
  Dynamic,
  RbPalette,
  ZeroLines,
  UvPalette,
  YuvPalette,
  Phase,
  Complex
};

// What the views read besides the grids: the Re2 and Im2 boxes of the intensity view, the
// hologram's fringe counts across the field image, and the frame counter of the animation.
struct ViewSettings {
  bool re2 = true;
  bool im2 = true;
  int holX = 0;
  int holY = 20;
  int imageWidth = kFieldSize;
  int imageHeight = kFieldSize;
  std::uint8_t animStep = 0;  // already advanced for the frame being painted
  // The intensity scale of the intensity view and of the amplitude-phase views' amplitude.
  IntensityScale scale;
};

// Runs between the columns of a view that is painted in stages (the zero lines, every 25th).
using ColumnHook = std::function<void()>;
// Draws a view of the field and the legend into rasters.
using DrawFunction = void (*)(const FieldStore& store, RasterSet& rasters,
                              const ViewSettings& settings, const ColumnHook& beforeColumn);

// How a view's picture is saved: 8-bit grey for the views that paint red, green and blue alike,
// 24-bit colour for the others.
enum class PictureKind { kGrey, kColour };

// The part of the legend a view paints.
enum class LegendShape {
  kSquare,         // every sample
  kDisc,           // the disc InLegendDisc
  kAnimationDisc,  // the smaller disc InAnimationDisc, a band of phases at a time
};

// Where the window puts a view's radio button among the views: its top, width and height (the
// buttons of a column share their left edge; a row's buttons lie indent to the right of it).
struct ButtonPlace {
  int top;
  int width;
  int height;
  int indent = 0;
};

// A view as everything that shows one needs it.
struct ViewEntry {
  View view;
  std::string_view name;  // orvanel-render --view, orvanel.render's view
  DrawFunction draw;
  PictureKind picture;
  LegendShape legend;
  bool animated;           // checked, it runs the animation timer, whose ticks draw its frames
  const char* caption;     // its radio button's caption, in English
  const char* objectName;  // its radio button's objectName
  ButtonPlace button;
};

// Every view, in the order of View: the one list of them.
std::span<const ViewEntry> Views();
const ViewEntry& ViewOf(View view);

// The names the batch renderer takes for the views: intensity, hologram, dynamic, rb, zero, uv,
// yuv, phase, complex.
std::string_view ViewName(View view);
std::optional<View> ViewFromName(std::string_view name);
// Every view's name, in the order of View, with separator between them.
std::string ViewNames(std::string_view separator);

// Draws one view of the field and the legend:
// - Intensity: grey Round(((A re cos phi)^2 + (A im sin phi)^2) / 255), the whole legend square;
// - Hologram: grey Round(63.75 (1 + a^2 + 2a cos(phi - psi))), the legend's reference tilted
//   2/3 rad per row, the field's by holX turns across the image width and holY down its height;
// - RbPalette, UvPalette, YuvPalette: table lookups, the legend disc only;
// - ZeroLines: red and blue bands where Im and Re change sign over grey intensity, legend disc;
//   beforeZeroLineColumn runs before every field column that is a multiple of 25;
// - Dynamic: one frame of the sweep: band animStep + 1 red, band animStep grey, rest untouched;
// - Phase: the perceptual cyclic palette of the phase, the legend disc only;
// - Complex: the perceptual palette with lightness from the amplitude on the scale, legend disc.
// With a log or power-law scale the intensity view's grey is IntensityGrey of each sample's
// (m cos phi)^2 + (m sin phi)^2 (the boxes' terms) over the largest of the field, m its
// magnitude; the YUV and complex views take the row AmplitudeGrey(m / largest m). The legend
// is scaled as a field of peak amplitude 255.
void DrawView(View view, const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
              const ColumnHook& beforeZeroLineColumn = {});

// The legend disc that the palette and zero-line views draw: distance^2 from the centre < 1024.
inline constexpr int kLegendDiscLimit = 1024;
// The smaller disc of the animation, radius 31.8: distance^2 at most 1011.
inline constexpr int kAnimationDiscLimit = 1011;

constexpr int LegendDistanceSquared(int x, int y) {
  return (x - kLegendCentre) * (x - kLegendCentre) + (y - kLegendCentre) * (y - kLegendCentre);
}
constexpr bool InLegendDisc(int x, int y) { return LegendDistanceSquared(x, y) < kLegendDiscLimit; }
constexpr bool InAnimationDisc(int x, int y) {
  return LegendDistanceSquared(x, y) <= kAnimationDiscLimit;
}

// Width of the first red band of the zero-line view: 6 phase steps in the legend, 5 in the field.
inline constexpr int kLegendRedBand = 6;
inline constexpr int kFieldRedBand = 5;
// The colour of a sample in the zero-line view; redBand is the width of the band at phase 0.
Rgb ZeroLineColour(std::uint8_t amplitude, std::uint8_t phase, int redBand);

// Whether a view's picture depends on the intensity scale.
bool UsesScale(View view);

// Grey level Round(A^2 / 255) used by the zero-line and dynamic views.
std::uint8_t IntensityLevel(std::uint8_t amplitude);

}  // namespace orvanel
