// The bytes of the grey and colour BMP files, checked field by field against the file layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "export/Bmp.h"

namespace orvanel {
namespace {

// Little-endian readers for the BMP headers: byte at is the lowest, and vector::at throws if a
// field runs past the end. Both return 32 bits so each header field compares the same way.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 |
         std::uint32_t(b.at(at + 2)) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}
std::uint32_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8;
}

// One expected header value: its byte offset, its width (2 reads 16 bits, any other value reads
// 32), the value, and a label for failure messages.
struct HeaderField {
  std::size_t offset;
  int size;  // 2 or 4 bytes
  std::uint32_t value;
  const char* name;
};

// Checks the 'BM' signature and then every listed field; one failing field does not hide the
// others.
void ExpectHeader(const std::vector<std::uint8_t>& bytes, const std::vector<HeaderField>& fields) {
  // 54 bytes is the 14-byte file header plus the 40-byte info header, which every field below lies
  // within; the ASSERT returns only from this helper.
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  for (const HeaderField& f : fields) {
    const std::uint32_t actual = f.size == 2 ? U16At(bytes, f.offset) : U32At(bytes, f.offset);
    EXPECT_EQ(actual, f.value) << f.name << " at offset " << f.offset;
  }
}

// Builds the full field list from the values that differ between files; 40, 1 plane and no
// compression are the same for both encoders.
std::vector<HeaderField> HeaderFields(std::uint32_t fileSize, std::uint32_t pixelOffset,
                                      std::uint32_t width, std::uint32_t height,
                                      std::uint32_t bitsPerPixel, std::uint32_t imageSize,
                                      std::uint32_t resolution) {
  // Offsets 2 to 13 are the file header and 14 to 53 the info header; resolution is pixels per
  // metre, 0 for grey and 2835 for colour.
  return {{2, 4, fileSize, "file size"},
          {6, 2, 0, "reserved"},
          {8, 2, 0, "reserved"},
          {10, 4, pixelOffset, "pixel offset"},
          {14, 4, 40, "info header size"},
          {18, 4, width, "width"},
          {22, 4, height, "height"},
          {26, 2, 1, "planes"},
          {28, 2, bitsPerPixel, "bits"},
          {30, 4, 0, "compression"},
          {34, 4, imageSize, "image size"},
          {38, 4, resolution, "x resolution"},
          {42, 4, resolution, "y resolution"},
          {46, 4, 0, "colours used"},
          {50, 4, 0, "important colours"}};
}

// Each grey level is x * 16 + y + 1, so the high nibble names the column and the low nibble the
// row: (3, 2) holds 0x33.
TEST(GreyBmpLayout, HeadersPaletteAndRowsBottomUp) {
  auto grey = std::make_unique<GreyLevels>();
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y) (*grey)[x][y] = std::uint8_t(x * 16 + y + 1);

  // 9 x 6 keeps 8 x 4: the ninth column and the last two rows are dropped.
  const std::vector<std::uint8_t> bytes = EncodeGreyBmp(*grey, 9, 6);
  // 1078 is the 54 header bytes plus 256 palette entries of 4 bytes; 8 x 4 pixels of one byte each
  // follow, and 8-byte rows need no padding.
  ASSERT_EQ(bytes.size(), 1078u + 8 * 4);
  ExpectHeader(bytes, HeaderFields(1078 + 32, 1078, 8, 4, 8, 32, 0));

  // Entry i stores blue, green, red and a zero byte, all equal to i, so a pixel byte is its own
  // grey level.
  for (int i = 0; i < 256; ++i) {
    const std::size_t at = 54 + 4 * std::size_t(i);
    ASSERT_EQ((std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + 4)),
              (std::vector<std::uint8_t>{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0}))
        << "palette entry " << i;
  }

  const std::vector<std::uint8_t> pixels(bytes.begin() + 1078, bytes.end());
  // The file stores the bottom row first, so row 3 (low nibble 4) leads and row 0 ends the data.
  const std::vector<std::uint8_t> expected = {
      0x04, 0x14, 0x24, 0x34, 0x44, 0x54, 0x64, 0x74,  // row 3
      0x03, 0x13, 0x23, 0x33, 0x43, 0x53, 0x63, 0x73,  // row 2
      0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72,  // row 1
      0x01, 0x11, 0x21, 0x31, 0x41, 0x51, 0x61, 0x71,  // row 0
  };
  EXPECT_EQ(pixels, expected);
}

// A requested size and the width and height the grey file is expected to keep.
struct GreySize {
  std::uint16_t width, height;
  std::uint32_t width4, height4;
};

// Gives gtest a short label for each case in failure output.
void PrintTo(const GreySize& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class GreyBmpSize : public ::testing::TestWithParam<GreySize> {};

TEST_P(GreyBmpSize, RoundsDownToMultiplesOfFour) {
  const GreySize c = GetParam();
  const auto grey = std::make_unique<GreyLevels>();
  const std::vector<std::uint8_t> bytes = EncodeGreyBmp(*grey, c.width, c.height);
  // Kept widths are multiples of 4, so a row of one-byte pixels is already padded and the image
  // size is plain width4 x height4.
  const std::uint32_t image = c.width4 * c.height4;
  EXPECT_EQ(bytes.size(), 1078u + image);
  ExpectHeader(bytes, HeaderFields(1078 + image, 1078, c.width4, c.height4, 8, image, 0));
}

// Width and height are rounded on their own: 3 x 256 keeps a width of 0 but a height of 256, and
// 256 x 5 keeps 256 x 4.
INSTANTIATE_TEST_SUITE_P(Sizes, GreyBmpSize,
                         ::testing::Values(GreySize{256, 256, 256, 256},
                                           GreySize{255, 255, 252, 252}, GreySize{3, 256, 0, 256},
                                           GreySize{1, 1, 0, 0}, GreySize{4, 4, 4, 4},
                                           GreySize{255, 256, 252, 256}, GreySize{256, 5, 256, 4},
                                           GreySize{1, 255, 0, 252},
                                           // never beyond the 256 x 256 grey grid
                                           GreySize{300, 1000, 256, 256}));

TEST(ColourBmpLayout, HeadersAndPaddedRowsBottomUp) {
  // Exporting 3 x 2 of a 4 x 3 raster checks that the encoder reads only the requested corner.
  Raster<4, 3> raster;  // white outside the exported 3 x 2 corner
  raster.SetPixel(0, 0, MakeRgb(0x01, 0x02, 0x03));
  raster.SetPixel(1, 0, MakeRgb(0x11, 0x12, 0x13));
  raster.SetPixel(2, 0, MakeRgb(0x21, 0x22, 0x23));
  raster.SetPixel(0, 1, MakeRgb(0x31, 0x32, 0x33));
  raster.SetPixel(1, 1, MakeRgb(0x41, 0x42, 0x43));
  raster.SetPixel(2, 1, MakeRgb(0x51, 0x52, 0x53));

  // A 3-pixel row is 9 bytes, padded with zeros to 12, so two rows make 24 image bytes.
  const std::vector<std::uint8_t> bytes = EncodeColourBmp(raster, 3, 2);
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  ExpectHeader(bytes, HeaderFields(54 + 24, 54, 3, 2, 24, 24, 2835));

  const std::vector<std::uint8_t> pixels(bytes.begin() + 54, bytes.end());
  // Row 1 comes first because rows run bottom-up, and each pixel is written blue, green, red.
  const std::vector<std::uint8_t> expected = {
      0x33, 0x32, 0x31, 0x43, 0x42, 0x41, 0x53, 0x52, 0x51, 0, 0, 0,  // row 1, blue first
      0x03, 0x02, 0x01, 0x13, 0x12, 0x11, 0x23, 0x22, 0x21, 0, 0, 0,  // row 0
  };
  EXPECT_EQ(pixels, expected);
}

// A request larger than the raster is cut to 4 x 3; 4 pixels are 12 bytes, so no padding is added
// and the image is 36 bytes.
TEST(ColourBmpLayout, SizeIsCutToTheRaster) {
  const Raster<4, 3> raster;
  const std::vector<std::uint8_t> bytes = EncodeColourBmp(raster, 10, 10);
  EXPECT_EQ(bytes.size(), 54u + 3 * 12);
  EXPECT_EQ(U32At(bytes, 18), 4u);
  EXPECT_EQ(U32At(bytes, 22), 3u);
}

// rowBytes is 3 x width rounded up to a multiple of 4: 1 gives 4, 2 gives 8, 255 gives 768.
struct ColourSize {
  int width, height;
  std::uint32_t rowBytes;
};

void PrintTo(const ColourSize& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class ColourBmpSize : public ::testing::TestWithParam<ColourSize> {};

TEST_P(ColourBmpSize, RowsPaddedToFourBytes) {
  const ColourSize c = GetParam();
  const auto raster = std::make_unique<FieldRaster>();  // white: every pixel byte is 0xFF
  const std::vector<std::uint8_t> bytes = EncodeColourBmp(*raster, c.width, c.height);
  // Colour images keep the requested size, so the image is padded row length times height.
  const std::uint32_t image = c.rowBytes * std::uint32_t(c.height);
  ASSERT_EQ(bytes.size(), 54u + image);
  ExpectHeader(bytes, HeaderFields(54 + image, 54, std::uint32_t(c.width), std::uint32_t(c.height),
                                   24, image, 2835));
  for (int row = 0; row < c.height; ++row) {
    for (std::uint32_t i = 0; i < c.rowBytes; ++i) {
      // The first 3 x width bytes of each row are white pixels and the rest must be zero padding.
      const std::uint8_t expected = i < 3 * std::uint32_t(c.width) ? 0xFF : 0x00;
      ASSERT_EQ(bytes[54 + row * c.rowBytes + i], expected) << "row " << row << " byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ColourBmpSize,
                         ::testing::Values(ColourSize{1, 256, 4}, ColourSize{3, 5, 12},
                                           ColourSize{4, 4, 12}, ColourSize{255, 255, 768},
                                           ColourSize{256, 256, 768}, ColourSize{2, 1, 8}));

}  // namespace
}  // namespace orvanel
