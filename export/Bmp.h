#pragma once
// BMP export of the field picture: the 8-bit grey file of the grey views and the 24-bit colour
// file of the others. Encoders build the file in memory; the savers write it safely.
//
// Savers fail with a message for the user ("Cannot create file <path>: <reason>") when the file
// cannot be written. They go through the safe-write path, so a failed
// save never destroys an existing file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SafeWrite.h"
#include "render/Raster.h"

namespace orvanel {

// Grey levels read back from the field raster, indexed [column][row] like fieldMap, of the
// raster's size (256 x 256 unless told otherwise).
class GreyLevels {
 public:
  GreyLevels() : GreyLevels(kFieldSize, kFieldSize) {}
  GreyLevels(int width, int height)
      : width_(width), height_(height), levels_(std::size_t(width) * std::size_t(height)) {}
  std::uint8_t* operator[](std::size_t x) { return levels_.data() + x * std::size_t(height_); }
  const std::uint8_t* operator[](std::size_t x) const {
    return levels_.data() + x * std::size_t(height_);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Resize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    levels_.assign(std::size_t(width) * std::size_t(height), 0);
  }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> levels_;
};

// The grey file: width and height rounded down to multiples of 4, 256-entry grey palette,
// rows bottom-up without padding.
std::vector<std::uint8_t> EncodeGreyBmp(const GreyLevels& grey, std::uint16_t width,
                                        std::uint16_t height);
Status WriteGreyBmp(const std::string& fileName, const GreyLevels& grey, std::uint16_t width,
                    std::uint16_t height);

// The colour file: the top-left width x height pixels of a row-major picture whose rows are
// rasterWidth pixels long, 24 bits, rows bottom-up, each padded to a multiple of 4 bytes.
// A width beyond rasterWidth is cut to it; the picture must hold at least height rows.
std::vector<std::uint8_t> EncodeColourBmp(const Rgb* pixels, int rasterWidth, int width,
                                          int height);
Status WriteColourBmp(const std::string& fileName, const Rgb* pixels, int rasterWidth, int width,
                      int height);

template <int W, int H>
std::vector<std::uint8_t> EncodeColourBmp(const Raster<W, H>& raster, int width, int height) {
  return EncodeColourBmp(raster.pixels.data(), raster.Width(), width,
                         std::min(height, raster.Height()));
}
template <int W, int H>
Status WriteColourBmp(const std::string& fileName, const Raster<W, H>& raster, int width,
                      int height) {
  return WriteColourBmp(fileName, raster.pixels.data(), raster.Width(), width,
                        std::min(height, raster.Height()));
}

}  // namespace orvanel
