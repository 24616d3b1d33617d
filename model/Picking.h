#pragma once
// Fitting an array of samples onto the 256 x 256 display grid. Each direction on its own: an
// array that fits is shown 1:1 from the top-left corner; a larger one is resampled by picking,
// display index k showing array index Round(k * n / 255), the factor held in single precision,
// the last pick kept inside the array.

#include <array>
#include <cstdint>

#include "model/Types.h"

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

}  // namespace orvanel
