#pragma once
// Fitting an array of samples onto the 256 x 256 display grid. Each direction on its own: an
// array that fits is shown 1:1 from the top-left corner; a larger one is resampled by picking,
// display index k showing array index Round(k * n / 255), the factor held in single precision,
// the last pick kept inside the array.

#include <array>
#include <cstdint>
#include <vector>

#include "model/Types.h"
#include "model/Viewport.h"

namespace orvanel {

// The factor and the last display index for an array dimension of n samples (n >= 1).
struct AxisFit {
  float scale;        // 1.0 when the array fits, else n / 255 in single precision
  std::uint8_t last;  // last display index that shows a sample: n - 1, or 255
};
AxisFit FitAxis(std::uint64_t n);

// Display index k -> array index: k itself when the array fits, else the index nearest to
// k * scale (the product in extended precision, halves to even), kept inside 0..n-1.
std::uint64_t PickIndex(int displayIndex, float scale, std::uint64_t n);

// The array indices shown at display indices 0..fit.last (the rest are unused).
std::array<std::uint64_t, kFieldSize> PickedIndices(const AxisFit& fit, std::uint64_t n);

// One axis of a viewport: n samples of a region that starts at input index offset, shown on
// display pixels 0..shown-1. Where n > shown, display k shows Round(k * n / (shown - 1)) (the
// factor in single precision, the last pick kept inside the region), or with the mean the samples
// i with k <= i * shown / n < k + 1; where n <= shown, display k shows floor(k * n / shown), each
// sample a block of pixels (k itself when n = shown).
struct AxisPicks {
  int shown = 0;
  float scale = 1.0f;  // input samples per display pixel (the picking factor where n > shown)
  std::vector<std::uint64_t> index;  // input index shown at display k (mean: its block's first)
  // The input indices read, ascending: the picks, or with the mean every index of the region.
  std::vector<std::uint64_t> read;
  // shown + 1 entries: display k is read[block[k]] .. read[block[k + 1] - 1] (one for a pick).
  std::vector<int> block;
};
AxisPicks PickAxis(std::uint64_t offset, std::uint64_t n, int shown, bool mean);

// The display pixels that show a cols x rows region: fill, each direction on its own (all of the
// grid where the region is larger, the region's own size where it fits); aspect, one scale for
// both, the larger side filling the grid.
void ShownPixels(const Viewport& viewport, std::uint64_t cols, std::uint64_t rows, int* shownCols,
                 int* shownRows);

}  // namespace orvanel
