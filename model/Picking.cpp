#include "model/Picking.h"

namespace orvanel {

namespace {
// A resampled array spreads its picks over display indices 0..kLastDisplayIndex.
constexpr int kLastDisplayIndex = kFieldSize - 1;
}  // namespace

AxisFit FitAxis(std::uint64_t n) {
  if (n > std::uint64_t(kFieldSize))
    return {static_cast<float>(static_cast<long double>(n) / kLastDisplayIndex),
            static_cast<std::uint8_t>(kLastDisplayIndex)};
  return {1.0f, static_cast<std::uint8_t>(n == 0 ? 0 : n - 1)};
}

std::uint64_t PickIndex(int displayIndex, float scale, std::uint64_t n) {
  // n / 255 puts the last display index on n itself, one past the end of the array.
  const long long picked =
      scale == 1.0f ? displayIndex : Round(static_cast<long double>(displayIndex) * scale);
  if (picked < 0 || n == 0) return 0;
  if (static_cast<std::uint64_t>(picked) >= n) return n - 1;
  return static_cast<std::uint64_t>(picked);
}

std::array<std::uint64_t, kFieldSize> PickedIndices(const AxisFit& fit, std::uint64_t n) {
  std::array<std::uint64_t, kFieldSize> picks{};
  for (int k = 0; k <= fit.last; ++k) picks[std::size_t(k)] = PickIndex(k, fit.scale, n);
  return picks;
}

}  // namespace orvanel
