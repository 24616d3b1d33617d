/*
 * Turns field pictures into file bytes and reworks them. BMP or PNG is chosen by the file name,
 * and sizes are checked before the grey or colour encoders of Bmp and Png are called. A picture
 * can be enlarged by repeating pixels, and a resolution can be patched into bytes that are already
 * encoded. SetPictureDpi therefore runs only after encoding. It overwrites the BMP's header fields
 * in place, or inserts a pHYs chunk straight after the PNG's header. The name helpers decide which
 * extension a saved picture gets.
 */
#include "export/Picture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "export/Png.h"
#include "platform/FileNames.h"

namespace orvanel {

namespace {

// The grey writers store whole groups of 4 pixels only.
constexpr int kGreyGroup = 4;

// Gives for example "(3 x 2)", for refusal messages.
std::string SizeText(int width, int height) {
  return "(" + std::to_string(width) + " x " + std::to_string(height) + ")";
}

constexpr double kMetresPerInch = 0.0254;
// The BMP's headers and where its pixels-per-metre fields lie in them.
constexpr std::size_t kBmpHeadersSize = 54;
// The 14-byte file header plus 24 bytes into the info header; the vertical field follows 4 bytes
// later.
constexpr std::size_t kBmpPerMetreX = 38;
constexpr std::size_t kBmpPerMetreY = 42;
// The PNG's signature and header chunk (8 + 4 + 4 + 13 + 4 bytes).
constexpr std::size_t kPngHeaderEnd = 33;

// The CRC-32 of PNG's chunks (ISO 3309, polynomial 0xEDB88320 reflected).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  // Bitwise CRC without a table. 0u - (crc & 1u) is all ones only when the low bit is set, so the
  // polynomial is XORed in just for those steps.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace

PictureFormat PictureFormatFor(const std::string& fileName) {
  return LowerExtension(fileName) == ".png" ? PictureFormat::kPng : PictureFormat::kBmp;
}

Status EncodeGreyPicture(PictureFormat format, const GreyLevels& grey, int width, int height,
                         std::vector<std::uint8_t>* bytes) {
  // A grey side below 4 would round down to 0 in the encoders, so it is refused here, before
  // encoding.
  if (width < kGreyGroup || height < kGreyGroup)
    return Refuse("the picture is too small to save " + SizeText(width, height));
  // The request is first cut to the grey grid, so the cast to 16 bits sees at most the grid's
  // size.
  const auto w = static_cast<std::uint16_t>(std::min(width, grey.Width()));
  const auto h = static_cast<std::uint16_t>(std::min(height, grey.Height()));
  *bytes = format == PictureFormat::kPng ? EncodeGreyPng(grey, w, h) : EncodeGreyBmp(grey, w, h);
  // The BMP encoder always writes its headers, so empty bytes can only come from the PNG encoder
  // failing.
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

Status ScaleUpPicture(const Rgb* pixels, int rasterWidth, int width, int height, int factor,
                      FieldRaster* scaled) {
  constexpr long long kMaxSide = 65535;
  constexpr long long kMaxPixels = 1LL << 28;
  // The sides are multiplied in long long so that, for example, 40000 x 64 cannot overflow int.
  const long long w = static_cast<long long>(width) * factor;
  const long long h = static_cast<long long>(height) * factor;
  // The sizes in the message are capped at 65536, so that the cast back to int stays valid. A
  // 2000-wide picture at factor 64 (128000) is reported as 65536.
  if (factor < 1 || width < 1 || height < 1 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
    return Refuse("the picture would be too large to save " +
                  SizeText(static_cast<int>(std::min(w, kMaxSide + 1)),
                           static_cast<int>(std::min(h, kMaxSide + 1))));
  *scaled = FieldRaster(int(w), int(h));
  // With factor 3, source pixel x fills columns 3x..3x+2 of scaled row 3y. That row is then copied
  // into rows 3y+1 and 3y+2.
  for (int y = 0; y < height; ++y) {
    const Rgb* line = pixels + std::size_t(y) * std::size_t(rasterWidth);
    Rgb* first = scaled->pixels.data() + std::size_t(y) * std::size_t(factor) * std::size_t(w);
    for (int x = 0; x < width; ++x)
      std::fill_n(first + std::size_t(x) * std::size_t(factor), factor, line[x]);
    for (int k = 1; k < factor; ++k) std::copy_n(first, w, first + std::size_t(k) * std::size_t(w));
  }
  return {};
}

Status SetPictureDpi(PictureFormat format, int dpi, std::vector<std::uint8_t>* bytes) {
  if (dpi < 1 || dpi > kMaxDpi) return Refuse("the resolution must be 1 to 100000 dpi");
  // 300 dpi gives 300 / 0.0254 = 11811.02, stored as 11811.
  const auto perMetre = static_cast<std::uint32_t>(Round(dpi / kMetresPerInch));
  std::vector<std::uint8_t>& b = *bytes;
  if (format == PictureFormat::kBmp) {
    if (b.size() < kBmpHeadersSize || b[0] != 'B' || b[1] != 'M')
      return Refuse("the picture is no BMP file");
    // Both fields are overwritten little-endian, byte by byte, without touching the rest of the
    // file.
    for (const std::size_t at : {kBmpPerMetreX, kBmpPerMetreY})
      for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(perMetre >> (8 * i));
    return {};
  }
  // The type of the first chunk sits after the 8-byte signature and its 4-byte length.
  if (b.size() < kPngHeaderEnd || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
    return Refuse("the picture is no PNG file");
  // The chunk: length 9, "pHYs", pixels per unit across and down, unit 1 (the metre), CRC of
  // the type and data.
  std::vector<std::uint8_t> chunk;
  // PNG integers are big-endian, unlike BMP's.
  const auto big = [&chunk](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(std::uint8_t(v >> shift));
  };
  big(9);
  chunk.insert(chunk.end(), {'p', 'H', 'Y', 's'});
  big(perMetre);
  big(perMetre);
  chunk.push_back(1);
  // The CRC covers the type and the 9 data bytes (13 bytes), not the length.
  big(Crc32(chunk.data() + 4, chunk.size() - 4));
  // Putting the chunk straight after IHDR places it before any image data, where PNG requires pHYs
  // to be.
  b.insert(b.begin() + std::ptrdiff_t(kPngHeaderEnd), chunk.begin(), chunk.end());
  return {};
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (path == "-") return path;  // standard output has no name to extend
  // A name that exists is the file the user means (/dev/null, a file named without extension):
  // it is written, or refused, as it is.
  struct stat status {};
  // lstat does not follow links, so a dangling symbolic link also counts as existing and is kept.
  if (::lstat(path.c_str(), &status) == 0) return path;
  // When ExtensionStart reports a position inside the name, the name is kept; "out" with "png"
  // becomes "out.png".
  return ExtensionStart(path) < path.size() ? path : path + "." + extension;
}

std::string PictureFileName(const std::string& chosen, PictureFormat format) {
  const std::string ext = LowerExtension(chosen);
  if (ext == ".bmp" || ext == ".png") return chosen;
  // With kBmp, "beam.npy" becomes "beam.npy.bmp".
  return chosen + (format == PictureFormat::kPng ? ".png" : ".bmp");
}

}  // namespace orvanel
