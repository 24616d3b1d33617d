/*
 * Builds uncompressed BMP files in memory and passes them to SaveFileAtomically. Each encoder
 * fills a BmpLayout, and WriteHeaders emits the 14-byte file header and the 40-byte info header
 * through LittleEndianWriter. The encoder then appends its own body. The grey encoder writes a
 * 256-entry palette followed by one byte per pixel. The colour encoder writes 24-bit triples in
 * blue, green, red order, padding each row. Rows go from the last up, which matches the positive
 * height written in the header.
 */
#include "export/Bmp.h"

#include <algorithm>
#include <cstddef>

namespace orvanel {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
constexpr std::uint32_t kGreyLevels = 256;
constexpr std::uint32_t kGreyPaletteSize = kGreyLevels * 4;
constexpr std::uint32_t kGreyPixelOffset = kHeadersSize + kGreyPaletteSize;  // 1078
// 72 dpi, what most writers put in a colour BMP.
constexpr std::int32_t kColourPixelsPerMetre = 2835;

// BMP fields are little-endian whatever the host; written byte by byte.
class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(std::uint8_t(v & 0xFF));
    U8(std::uint8_t(v >> 8));
  }
  // Low byte first, so 0x12345678 is written as 78 56 34 12.
  void U32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) U8(std::uint8_t((v >> shift) & 0xFF));
  }
  // Writes the two's-complement bit pattern, so a negative height would be stored as such.
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Header values that differ between the grey and the colour file; everything else in the headers
// is fixed.
struct BmpLayout {
  std::uint32_t fileSize;
  std::uint32_t pixelOffset;
  std::int32_t width;
  std::int32_t height;  // positive: rows bottom-up
  std::uint16_t bitsPerPixel;
  std::uint32_t imageSize;
  std::int32_t pixelsPerMetre;
};

void WriteHeaders(LittleEndianWriter& w, const BmpLayout& layout) {
  w.U8('B');
  w.U8('M');
  w.U32(layout.fileSize);
  // Two reserved 16-bit fields, always zero.
  w.U16(0);
  w.U16(0);
  w.U32(layout.pixelOffset);

  w.U32(kInfoHeaderSize);
  w.I32(layout.width);
  w.I32(layout.height);
  w.U16(1);  // planes
  w.U16(layout.bitsPerPixel);
  w.U32(0);  // no compression
  w.U32(layout.imageSize);
  w.I32(layout.pixelsPerMetre);
  w.I32(layout.pixelsPerMetre);
  w.U32(0);  // colours used: all that the bit depth allows
  w.U32(0);  // important colours: all
}

}  // namespace

// The area is first limited to the raster's size and then rounded down to multiples of 4. For a
// 257 x 130 request on a 256 x 256 raster that gives 256 x 128 and imageSize 32768, so the file is
// 1078 + 32768 bytes. An area below 4 either way gives a file with headers and palette but no
// pixels.
std::vector<std::uint8_t> EncodeGreyBmp(const GreyLevels& grey, std::uint16_t width,
                                        std::uint16_t height) {
  // The grey writer stores whole groups of 4 pixels only, so its rows never need padding.
  const std::uint32_t w4 = std::min<std::uint32_t>(width, std::uint32_t(grey.Width())) & ~3u;
  const std::uint32_t h4 = std::min<std::uint32_t>(height, std::uint32_t(grey.Height())) & ~3u;
  const std::uint32_t imageSize = w4 * h4;

  std::vector<std::uint8_t> bytes;
  bytes.reserve(kGreyPixelOffset + imageSize);
  LittleEndianWriter w(bytes);
  WriteHeaders(w, {kGreyPixelOffset + imageSize, kGreyPixelOffset, std::int32_t(w4),
                   std::int32_t(h4), 8, imageSize, 0});
  // The palette maps index n to grey n (blue, green, red, reserved), so each stored byte is its
  // own grey level.
  for (std::uint32_t level = 0; level < kGreyLevels; ++level) {
    w.U8(std::uint8_t(level));
    w.U8(std::uint8_t(level));
    w.U8(std::uint8_t(level));
    w.U8(0);
  }
  // row counts down from h4 - 1 to 0, so the last field row is written first.
  for (std::uint32_t row = h4; row-- > 0;) {
    for (std::uint32_t x = 0; x < w4; ++x) w.U8(grey[x][row]);
  }
  return bytes;
}

std::vector<std::uint8_t> EncodeColourBmp(const Rgb* pixels, int rasterWidth, int width,
                                          int height) {
  // A negative or too wide request is cut into 0..rasterWidth; the height is only kept
  // non-negative.
  width = std::clamp(width, 0, std::max(rasterWidth, 0));
  height = std::max(height, 0);
  // Each row is rounded up to 4 bytes: width 5 needs 15 bytes, which become 16.
  const std::uint32_t rowBytes = (3 * std::uint32_t(width) + 3) & ~3u;
  const std::uint32_t imageSize = rowBytes * std::uint32_t(height);

  std::vector<std::uint8_t> bytes;
  bytes.reserve(kHeadersSize + imageSize);
  LittleEndianWriter w(bytes);
  WriteHeaders(w, {kHeadersSize + imageSize, kHeadersSize, width, height, 24, imageSize,
                   kColourPixelsPerMetre});
  for (int row = height - 1; row >= 0; --row) {
    const Rgb* line = pixels + std::size_t(row) * std::size_t(rasterWidth);
    for (int x = 0; x < width; ++x) {
      w.U8(std::uint8_t(BlueOf(line[x])));
      w.U8(std::uint8_t(GreenOf(line[x])));
      w.U8(std::uint8_t(RedOf(line[x])));
    }
    // Zero bytes from 3 * width up to rowBytes; this pads 1 byte for width 5 and none for width 4.
    for (std::uint32_t pad = 3 * std::uint32_t(width); pad < rowBytes; ++pad) w.U8(0);
  }
  return bytes;
}

Status WriteGreyBmp(const std::string& fileName, const GreyLevels& grey, std::uint16_t width,
                    std::uint16_t height) {
  return SaveFileAtomically(fileName, EncodeGreyBmp(grey, width, height));
}

Status WriteColourBmp(const std::string& fileName, const Rgb* pixels, int rasterWidth, int width,
                      int height) {
  return SaveFileAtomically(fileName, EncodeColourBmp(pixels, rasterWidth, width, height));
}

}  // namespace orvanel
