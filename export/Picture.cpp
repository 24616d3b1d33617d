#include "export/Picture.h"

#include <sys/stat.h>

#include <algorithm>

#include "export/Png.h"
#include "platform/FileNames.h"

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

Status EncodeGreyPicture(PictureFormat format, const GreyLevels& grey, int width, int height,
                         std::vector<std::uint8_t>* bytes) {
  if (width < kGreyGroup || height < kGreyGroup)
    return Refuse("the picture is too small to save " + SizeText(width, height));
  const auto w = static_cast<std::uint16_t>(std::min(width, grey.Width()));
  const auto h = static_cast<std::uint16_t>(std::min(height, grey.Height()));
  *bytes = format == PictureFormat::kPng ? EncodeGreyPng(grey, w, h) : EncodeGreyBmp(grey, w, h);
  if (bytes->empty()) return Refuse("the picture could not be encoded " + SizeText(width, height));
  return {};
}

Status EncodeColourPicture(PictureFormat format, const Rgb* pixels, int rasterWidth, int width,
                           int height, std::vector<std::uint8_t>* bytes) {
  if (width < 1 || height < 1)
    return Refuse("the picture is too small to save " + SizeText(width, height));
  *bytes = format == PictureFormat::kPng ? EncodeColourPng(pixels, rasterWidth, width, height)
                                         : EncodeColourBmp(pixels, rasterWidth, width, height);
  if (bytes->empty()) return Refuse("the picture could not be encoded " + SizeText(width, height));
  return {};
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (path == "-") return path;  // standard output has no name to extend
  // A name that exists is the file the user means (/dev/null, a file named without extension):
  // it is written, or refused, as it is.
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) return path;
  return ExtensionStart(path) < path.size() ? path : path + "." + extension;
}

std::string PictureFileName(const std::string& chosen, PictureFormat format) {
  const std::string ext = LowerExtension(chosen);
  if (ext == ".bmp" || ext == ".png") return chosen;
  return chosen + (format == PictureFormat::kPng ? ".png" : ".bmp");
}

}  // namespace orvanel
