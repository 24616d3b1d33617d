#pragma once
// Colours and the fixed-size pictures the views draw into.

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/Types.h"

namespace orvanel {

// 0x00BBGGRR: red + 256 * green + 65536 * blue.
using Rgb = std::uint32_t;

constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kBlack = 0x000000;
constexpr Rgb kRed = 0x0000FF;
constexpr Rgb kBlue = 0xFF0000;

constexpr Rgb MakeRgb(unsigned red, unsigned green, unsigned blue) {
  return Rgb(red) | (Rgb(green) << 8) | (Rgb(blue) << 16);
}
constexpr Rgb Grey(unsigned level) { return MakeRgb(level, level, level); }
constexpr unsigned RedOf(Rgb c) { return c & 0xFF; }
constexpr unsigned GreenOf(Rgb c) { return (c >> 8) & 0xFF; }
constexpr unsigned BlueOf(Rgb c) { return (c >> 16) & 0xFF; }

template <int W, int H>
struct Raster {
  static constexpr int kWidth = W;
  static constexpr int kHeight = H;

  Raster() { pixels.fill(kWhite); }

  Rgb Pixel(int x, int y) const { return pixels[Index(x, y)]; }
  void SetPixel(int x, int y, Rgb c) { pixels[Index(x, y)] = c; }
  bool Contains(int x, int y) const { return x >= 0 && x < W && y >= 0 && y < H; }
  void Fill(Rgb c) { pixels.fill(c); }
  friend bool operator==(const Raster&, const Raster&) = default;

  // Row-major, so that a row of the picture is contiguous for export and display.
  std::array<Rgb, std::size_t(W) * H> pixels;

 private:
  static std::size_t Index(int x, int y) { return std::size_t(y) * W + std::size_t(x); }
};

using FieldRaster = Raster<kFieldSize, kFieldSize>;
using LegendRaster = Raster<kLegendSize, kLegendSize>;

// The two pictures beside the field store: the field's and the legend's, white at start.
struct RasterSet {
  FieldRaster field;
  LegendRaster legend;
};

}  // namespace orvanel
