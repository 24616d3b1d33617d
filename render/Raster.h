#pragma once
// Colours and the fixed-size pictures the views draw into.

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/Types.h"

namespace orvanel {

// 0x00BBGGRR: red + 256 * green + 65536 * blue.
using TColor = std::uint32_t;

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0x000000;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

constexpr TColor MakeColor(unsigned red, unsigned green, unsigned blue) {
  return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}
constexpr TColor Grey(unsigned level) { return MakeColor(level, level, level); }
constexpr unsigned RedOf(TColor c) { return c & 0xFF; }
constexpr unsigned GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr unsigned BlueOf(TColor c) { return (c >> 16) & 0xFF; }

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

// The two pictures beside the field store: the field's and the legend's, white at start.
struct RasterSet {
  MainRasterT MainRaster;
  LegendRasterT LegendRaster;
};

}  // namespace orvanel
