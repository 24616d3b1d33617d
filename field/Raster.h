#pragma once
// A fixed-size picture of TColor pixels, the canvas the views draw into.

#include <array>
#include <cstddef>

#include "field/Types.h"

namespace orvanel {

template <int W, int H>
struct Raster {
  static constexpr int kWidth = W;
  static constexpr int kHeight = H;

  Raster() { pixels.fill(kWhite); }

  TColor Pixel(int x, int y) const { return pixels[Index(x, y)]; }
  void SetPixel(int x, int y, TColor c) { pixels[Index(x, y)] = c; }
  bool Contains(int x, int y) const { return x >= 0 && x < W && y >= 0 && y < H; }
  void Fill(TColor c) { pixels.fill(c); }
  friend bool operator==(const Raster&, const Raster&) = default;

  // Row-major, so that a row of the picture is contiguous for export and display.
  std::array<TColor, std::size_t(W) * H> pixels;

 private:
  static std::size_t Index(int x, int y) { return std::size_t(y) * W + std::size_t(x); }
};

using MainRasterT = Raster<kFieldSize, kFieldSize>;
using LegendRasterT = Raster<kLegendSize, kLegendSize>;

}  // namespace orvanel
