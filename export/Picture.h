#pragma once
// A picture as the bytes of the file it is saved in: BMP or PNG by the file's name, grey or
// colour by the view. The grey files keep whole groups of 4 pixels in each direction, so a grey
// picture narrower or lower than 4 would give a file without pixels: it is refused instead.

#include <cstdint>
#include <string>
#include <vector>

#include "export/Bmp.h"
#include "render/Raster.h"

namespace orvanel {

enum class PictureFormat { kBmp, kPng };

// PNG for a name ending in ".png" (any letter case), BMP for every other name.
PictureFormat PictureFormatFor(const std::string& fileName);

// The grey levels [column][row] of the top-left width x height picture. Refused, naming no file,
// with "the picture is too small to save (W x H)" when the file would hold no pixel.
Status EncodeGreyPicture(PictureFormat format, const GreyLevels& grey, int width, int height,
                         std::vector<std::uint8_t>* bytes);

// The top-left width x height pixels of a row-major picture whose rows are rasterWidth long.
Status EncodeColourPicture(PictureFormat format, const Rgb* pixels, int rasterWidth, int width,
                           int height, std::vector<std::uint8_t>* bytes);

template <int W, int H>
Status EncodeColourPicture(PictureFormat format, const Raster<W, H>& raster, int width, int height,
                           std::vector<std::uint8_t>* bytes) {
  return EncodeColourPicture(format, raster.pixels.data(), raster.Width(), width,
                             height < raster.Height() ? height : raster.Height(), bytes);
}

// What a picture for print adds to File, Save's: the colour bar on its right (ColourBar.h), each
// pixel written as a scaleUp x scaleUp block (nearest), and the resolution in dots per inch
// written into the file (0: none, as File, Save writes). The defaults are File, Save's picture.
struct PictureExtras {
  bool colourBar = false;
  int scaleUp = 1;
  int dpi = 0;
  friend bool operator==(const PictureExtras&, const PictureExtras&) = default;
};
inline constexpr int kMaxScaleUp = 64;
inline constexpr int kMaxDpi = 100000;

// Each of the top-left width x height pixels as a factor x factor block; refused, naming no
// file, when the picture would be wider or higher than 65535 pixels or hold more than 2^28.
Status ScaleUpPicture(const Rgb* pixels, int rasterWidth, int width, int height, int factor,
                      FieldRaster* scaled);

// The resolution of a picture file, dpi dots per inch (1..kMaxDpi), as pixels per metre
// (Round(dpi / 0.0254)): PNG's pHYs chunk after the header, BMP's two pixels-per-metre fields.
// Refused when the bytes are not a picture of that format.
Status SetPictureDpi(PictureFormat format, int dpi, std::vector<std::uint8_t>* bytes);

// The batch renderer's default extension: a name without one gets it, unless a file of that
// name exists ("-", standard output, stays).
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

// The name File, Save writes a picture of the given format under: a name ending in .bmp or .png
// (any letter case) as chosen, any other name with the format's extension appended, so that a
// save never puts a picture in place of a file of another kind ("beam.npy" becomes
// "beam.npy.png").
std::string PictureFileName(const std::string& chosen, PictureFormat format);

}  // namespace orvanel
