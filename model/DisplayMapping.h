#pragma once
// Where a point of the display grid lies in the input, and back, as continuous positions: what a
// line drawn on the picture is measured along, and where a line given in the input is drawn.
//
// A display position p runs along an axis of pixels, pixel k covering p in [k, k + 1), its centre
// at k + 0.5. An input position is in the input's own samples, sample i at i. Where the region
// has more samples than it has pixels and they are picked, pixel k's centre lies on
// offset + k * scale, whose nearest sample is the one picked (scale as the picking holds it).
// Where pixels show the mean of the samples i with k <= i * shown / n < k + 1, pixel k's centre
// lies on offset + (k + 0.5) * n / shown, within half a sample of the centre of those samples.
// Where each sample is a block of pixels, its centre lies on the centre of its block.

#include <cstdint>

#include "model/Viewport.h"

namespace orvanel {

struct DisplayAxis {
  double offset = 0.0;    // the input index of the region's first sample
  double samples = 1.0;   // the region's samples along the axis
  int shown = 1;          // the display pixels that show them
  float scale = 1.0f;     // the picking factor (input samples per display pixel)
  bool picked = false;    // more samples than pixels, picked
  bool averaged = false;  // more samples than pixels, averaged
  friend bool operator==(const DisplayAxis&, const DisplayAxis&) = default;
};

// The axis of n samples from input index offset shown on `shown` pixels, as the picking makes it.
DisplayAxis AxisOfDisplay(std::uint64_t offset, std::uint64_t n, int shown, bool mean);

// The same axis told by what a field shown keeps of its picking: the input index of its first
// pixel, its pixels and its factor (PickAxis's scale), and whether its pixels are means.
DisplayAxis AxisOfShown(std::uint64_t firstIndex, int shown, float scale, bool mean);

// The input position of display position p, and back.
double InputPosition(const DisplayAxis& axis, double displayPosition);
double DisplayPosition(const DisplayAxis& axis, double inputPosition);

struct DisplayMapping {
  DisplayAxis x;
  DisplayAxis y;
  bool IsIdentity() const {
    const auto whole = [](const DisplayAxis& a) {
      return a.offset == 0.0 && !a.picked && !a.averaged && a.samples == a.shown;
    };
    return whole(x) && whole(y);
  }
  friend bool operator==(const DisplayMapping&, const DisplayMapping&) = default;
};

// The mapping of a rows x cols input shown through the viewport.
DisplayMapping MappingOf(const Viewport& viewport, std::uint64_t rows, std::uint64_t cols);

}  // namespace orvanel
