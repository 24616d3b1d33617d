#include "model/Picking.h"

#include <algorithm>

namespace orvanel {

namespace {
// k * n for k up to 4096 and n up to 2^64 - 1.
__extension__ typedef unsigned __int128 WideProduct;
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

AxisPicks PickAxis(std::uint64_t offset, std::uint64_t n, int shown, bool mean) {
  AxisPicks axis;
  axis.shown = shown;
  axis.index.resize(std::size_t(shown));
  const std::uint64_t m = std::uint64_t(shown);
  if (n > m) {
    // n / (m - 1) puts the last display index on n itself, one past the end of the region.
    axis.scale =
        m == 1 ? 1.0f : static_cast<float>(static_cast<long double>(n) / (long double)(m - 1));
    for (int k = 0; k < shown; ++k)
      axis.index[std::size_t(k)] = offset + (m == 1 ? 0 : PickIndex(k, axis.scale, n));
  } else {
    axis.scale = static_cast<float>(static_cast<long double>(n) / (long double)m);
    for (int k = 0; k < shown; ++k) axis.index[std::size_t(k)] = offset + std::uint64_t(k) * n / m;
  }
  axis.block.resize(std::size_t(shown) + 1);
  if (mean && n > m) {
    // Display k takes i from ceil(k n / m) to ceil((k + 1) n / m) - 1: each sample exactly once.
    axis.read.resize(std::size_t(n));
    for (std::uint64_t i = 0; i < n; ++i) axis.read[std::size_t(i)] = offset + i;
    for (std::uint64_t k = 0; k <= m; ++k) {
      const auto first = static_cast<std::uint64_t>((static_cast<WideProduct>(k) * n + m - 1) / m);
      axis.block[std::size_t(k)] = static_cast<int>(first);
      if (k < m) axis.index[std::size_t(k)] = offset + first;
    }
    return axis;
  }
  axis.read = axis.index;
  for (int k = 0; k <= shown; ++k) axis.block[std::size_t(k)] = k;
  return axis;
}

void ShownPixels(const Viewport& viewport, std::uint64_t cols, std::uint64_t rows, int* shownCols,
                 int* shownRows) {
  const auto gridCols = std::uint64_t(viewport.gridWidth);
  const auto gridRows = std::uint64_t(viewport.gridHeight);
  if (viewport.fit == Fit::kFill) {
    *shownCols = int(std::min(cols, gridCols));
    *shownRows = int(std::min(rows, gridRows));
    return;
  }
  const long double scale = std::min((long double)gridCols / (long double)cols,
                                     (long double)gridRows / (long double)rows);
  auto pixels = [scale](std::uint64_t n, std::uint64_t grid) {
    const long long p = Round((long double)n * scale);
    return int(std::clamp<long long>(p, 1, (long long)grid));
  };
  *shownCols = pixels(cols, gridCols);
  *shownRows = pixels(rows, gridRows);
}

}  // namespace orvanel
