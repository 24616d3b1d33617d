/*
 * Builds, for each axis, the mapping between display pixels and input samples, and converts
 * positions both ways. MappingOf takes the viewport's shown region and pixel counts and makes both
 * axes through AxisOfDisplay, which takes its factor from PickAxis. AxisOfShown rebuilds the same
 * axis from what a shown field kept. Each conversion has one formula for each of three cases:
 * picked, averaged, and sample blocks.
 */
#include "model/DisplayMapping.h"

#include "model/Picking.h"
#include "model/Types.h"

namespace orvanel {

DisplayAxis AxisOfDisplay(std::uint64_t offset, std::uint64_t n, int shown, bool mean) {
  const AxisPicks picks = PickAxis(offset, n, shown, mean);
  DisplayAxis axis;
  axis.offset = double(offset);
  axis.shown = shown;
  axis.scale = picks.scale;
  // Picking and averaging need more samples than pixels and at least two pixels; otherwise the
  // axis falls to the block case.
  axis.picked = !mean && n > std::uint64_t(shown) && shown > 1;
  axis.averaged = mean && n > std::uint64_t(shown) && shown > 1;
  axis.samples = double(n);
  return axis;
}

DisplayAxis AxisOfShown(std::uint64_t firstIndex, int shown, float scale, bool mean) {
  DisplayAxis axis;
  axis.offset = double(firstIndex);
  axis.shown = shown;
  axis.scale = scale;
  axis.picked = !mean && scale > 1.0f && shown > 1;
  axis.averaged = mean && scale > 1.0f && shown > 1;
  // The factor is n / (shown - 1) where there are more samples than pixels, n / shown elsewhere,
  // in single precision: either tells n exactly for any region of fewer than 2^22 samples.
  const bool more = axis.picked || axis.averaged;
  // For example, picked with scale 4.0 over 65 pixels gives Round(4 * 64) = 256 samples.
  axis.samples = double(Round(double(scale) * (more ? shown - 1 : shown)));
  return axis;
}

double InputPosition(const DisplayAxis& axis, double displayPosition) {
  // Pixel centre k + 0.5 maps to offset + k * scale, so the half pixel comes off first.
  if (axis.picked) return axis.offset + (displayPosition - 0.5) * double(axis.scale);
  if (axis.averaged) return axis.offset + displayPosition * axis.samples / axis.shown;
  // Sample i's block is centred at (i + 0.5) * shown / samples, so the half sample taken off here
  // maps that centre back to i.
  return axis.offset + displayPosition * axis.samples / axis.shown - 0.5;
}

double DisplayPosition(const DisplayAxis& axis, double inputPosition) {
  if (axis.picked) return (inputPosition - axis.offset) / double(axis.scale) + 0.5;
  if (axis.averaged) return (inputPosition - axis.offset) * axis.shown / axis.samples;
  return (inputPosition - axis.offset + 0.5) * axis.shown / axis.samples;
}

DisplayMapping MappingOf(const Viewport& viewport, std::uint64_t rows, std::uint64_t cols) {
  const Region region = ShownRegion(viewport, rows, cols);
  int shownCols = 0, shownRows = 0;
  ShownPixels(viewport, region.width, region.height, &shownCols, &shownRows);
  const bool mean = viewport.reduce == Reduce::kMean;
  return {AxisOfDisplay(region.x, region.width, shownCols, mean),
          AxisOfDisplay(region.y, region.height, shownRows, mean)};
}

}  // namespace orvanel
