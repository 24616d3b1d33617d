#pragma once
// Colours and the fixed-size pictures the views draw into.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/GridMemory.h"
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

// A picture of W x H pixels; Raster<0, 0> is one whose size is set at run time (the field's).
template <int W, int H>
struct Raster {
  static constexpr int kWidth = W;
  static constexpr int kHeight = H;

  Raster() { pixels.fill(kWhite); }
  int Width() const { return W; }
  int Height() const { return H; }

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

template <>
struct Raster<0, 0> {
  Raster() : Raster(kFieldSize, kFieldSize) {}
  Raster(int width, int height)
      : width_(width), height_(height), pixels(std::size_t(width) * std::size_t(height), kWhite) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A white picture of the new size (one of the same size keeps its pixels).
  void Resize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    pixels.assign(std::size_t(width) * std::size_t(height), kWhite);
  }
  Rgb Pixel(int x, int y) const { return pixels[Index(x, y)]; }
  void SetPixel(int x, int y, Rgb c) { pixels[Index(x, y)] = c; }
  bool Contains(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
  void Fill(Rgb c) { std::fill(pixels.begin(), pixels.end(), c); }
  friend bool operator==(const Raster&, const Raster&) = default;

 private:
  int width_;
  int height_;

 public:
  std::vector<Rgb, GridAllocator<Rgb>> pixels;  // row-major

 private:
  std::size_t Index(int x, int y) const {
    return std::size_t(y) * std::size_t(width_) + std::size_t(x);
  }
};

// The field's picture has the display grid's size.
using FieldRaster = Raster<0, 0>;
using LegendRaster = Raster<kLegendSize, kLegendSize>;

// The two pictures beside the field store: the field's and the legend's, white at start.
struct RasterSet {
  FieldRaster field;
  LegendRaster legend;
};

}  // namespace orvanel
