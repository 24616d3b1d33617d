#pragma once
// PNG export of the field picture, beside the BMP files and with the same pixels: 8-bit grey for
// the grey views, 8-bit RGB for the others. Encoders build the file in memory; the savers write
// it through the safe-write path.
//
// A PNG holds at least one pixel: an encoder returns no bytes for a picture without pixels (or
// when the encoder fails), and a saver then fails with "Cannot create file <path>: <reason>", as
// for any file it cannot write.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "export/Bmp.h"

namespace orvanel {

// The grey file of the grey levels [column][row], with the size rule of the grey BMP: width and
// height rounded down to multiples of 4, within the 256 x 256 grid.
std::vector<std::uint8_t> EncodeGreyPng(const GreyLevels& grey, std::uint16_t width,
                                        std::uint16_t height);
Status WriteGreyPng(const std::string& fileName, const GreyLevels& grey, std::uint16_t width,
                    std::uint16_t height);

// The colour file of the top-left width x height pixels of a row-major picture whose rows are
// rasterWidth pixels long. A width beyond rasterWidth is cut to it; the picture must hold at
// least height rows.
std::vector<std::uint8_t> EncodeColourPng(const Rgb* pixels, int rasterWidth, int width,
                                          int height);
Status WriteColourPng(const std::string& fileName, const Rgb* pixels, int rasterWidth, int width,
                      int height);

template <int W, int H>
std::vector<std::uint8_t> EncodeColourPng(const Raster<W, H>& raster, int width, int height) {
  return EncodeColourPng(raster.pixels.data(), raster.Width(), width,
                         std::min(height, raster.Height()));
}
template <int W, int H>
Status WriteColourPng(const std::string& fileName, const Raster<W, H>& raster, int width,
                      int height) {
  return WriteColourPng(fileName, raster.pixels.data(), raster.Width(), width,
                        std::min(height, raster.Height()));
}

}  // namespace orvanel
