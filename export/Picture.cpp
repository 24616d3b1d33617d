#include "export/Picture.h"

#include <algorithm>

#include "export/Png.h"
#include "formats/FileNames.h"

namespace orvanel {

namespace {

// The grey writers store whole groups of 4 pixels only.
constexpr int kGreyGroup = 4;

std::string SizeText(int width, int height) {
  return "(" + std::to_string(width) + " x " + std::to_string(height) + ")";
}

}  // namespace

PictureFormat PictureFormatFor(const std::string& fileName) {
  return LowerExtension(fileName) == ".png" ? PictureFormat::kPng : PictureFormat::kBmp;
}

bool EncodeGreyPicture(PictureFormat format, const GrayPixelsT& grey, int width, int height,
                       std::vector<std::uint8_t>* bytes, std::string* error) {
  if (width < kGreyGroup || height < kGreyGroup) {
    if (error) *error = "the picture is too small to save " + SizeText(width, height);
    return false;
  }
  const auto w = static_cast<std::uint16_t>(std::min(width, kFieldSize));
  const auto h = static_cast<std::uint16_t>(std::min(height, kFieldSize));
  *bytes = format == PictureFormat::kPng ? EncodeGreyPng(grey, w, h) : EncodeGreyBmp(grey, w, h);
  if (bytes->empty()) {
    if (error) *error = "the picture could not be encoded " + SizeText(width, height);
    return false;
  }
  return true;
}

bool EncodeColourPicture(PictureFormat format, const TColor* pixels, int rasterWidth, int width,
                         int height, std::vector<std::uint8_t>* bytes, std::string* error) {
  if (width < 1 || height < 1) {
    if (error) *error = "the picture is too small to save " + SizeText(width, height);
    return false;
  }
  *bytes = format == PictureFormat::kPng ? EncodeColourPng(pixels, rasterWidth, width, height)
                                         : EncodeColourBmp(pixels, rasterWidth, width, height);
  if (bytes->empty()) {
    if (error) *error = "the picture could not be encoded " + SizeText(width, height);
    return false;
  }
  return true;
}

}  // namespace orvanel
