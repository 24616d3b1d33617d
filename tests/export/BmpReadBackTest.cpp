// The saved files as other programs see them: Pillow and ImageMagick decode each one and must
// find every pixel of the picture that was saved.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "export/Bmp.h"
#include "support/Files.h"
#include "support/Outcome.h"
#include "support/Python.h"

namespace orvanel {
namespace {

using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

using test::Quoted;
using test::RunShell;

// The test treats an empty result as Python with Pillow being unavailable and skips.
std::string PythonWithPillow() { return test::PythonWith("PIL.Image"); }

bool HaveImageMagick() {
  // The static keeps the shell probe to one run per process, however many cases ask.
  static const bool found = RunShell("command -v convert >/dev/null 2>&1") == 0;
  return found;
}

enum class Reader { kPillow, kImageMagick };
enum class Kind { kGrey, kColour };

// A picture to save: grey or colour, and the size requested from the writer.
struct Picture {
  Kind kind;
  int width, height;
};

// These overloads label parameter values in gtest failure output.
void PrintTo(Reader reader, std::ostream* os) {
  *os << (reader == Reader::kPillow ? "Pillow" : "ImageMagick");
}
void PrintTo(const Picture& p, std::ostream* os) {
  *os << (p.kind == Kind::kGrey ? "grey " : "colour ") << p.width << "x" << p.height;
}

// Every channel varies differently across the picture, so swapped channels, mirrored rows or a
// wrong row length all show.
Rgb ColourAt(int x, int y) { return MakeRgb(x, y, (x * 7 + y * 13) & 0xFF); }
// Grey levels wrap at 256, so a 256-wide picture still shows every level and no two neighbours
// match.
std::uint8_t GreyAt(int x, int y) { return std::uint8_t((x * 3 + y * 5) & 0xFF); }

// The expected dump: width, height, then RGB rows from the top.
std::vector<std::uint8_t> ExpectedDump(const Picture& p, int width, int height) {
  // The first 8 bytes are width and height as 32-bit little-endian values; pixel data starts at
  // byte 8.
  std::vector<std::uint8_t> dump;
  for (std::uint32_t v : {std::uint32_t(width), std::uint32_t(height)})
    for (int shift = 0; shift < 32; shift += 8) dump.push_back(std::uint8_t(v >> shift));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Grey pictures expect their level through Grey, so the dump is RGB for both kinds.
      const Rgb c = p.kind == Kind::kGrey ? Grey(GreyAt(x, y)) : ColourAt(x, y);
      dump.push_back(std::uint8_t(RedOf(c)));
      dump.push_back(std::uint8_t(GreenOf(c)));
      dump.push_back(std::uint8_t(BlueOf(c)));
    }
  }
  return dump;
}

class BmpReadBack : public ::testing::TestWithParam<std::tuple<Reader, Picture>> {};

TEST_P(BmpReadBack, DecodesToTheSavedPicture) {
  const auto [reader, picture] = GetParam();
  if (reader == Reader::kPillow && PythonWithPillow().empty())
    GTEST_SKIP() << "Python 3 with Pillow (python3-pil) is not installed";
  if (reader == Reader::kImageMagick && !HaveImageMagick())
    GTEST_SKIP() << "ImageMagick's convert (imagemagick) is not installed";

  ScratchDir folder;
  ASSERT_TRUE(folder.ok());
  const std::string bmp = folder.File("picture.bmp");
  std::string error;
  // Copies of the size, because the grey branch shrinks them to what the file really holds.
  int width = picture.width;
  int height = picture.height;
  if (picture.kind == Kind::kGrey) {
    auto grey = std::make_unique<GreyLevels>();
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y) (*grey)[x][y] = GreyAt(x, y);
    ASSERT_TRUE(
        Done(WriteGreyBmp(bmp, *grey, std::uint16_t(width), std::uint16_t(height)), &error));
    // The grey file keeps the top-left part whose sides are multiples of 4.
    width &= ~3;
    // Clearing the low two bits rounds down to a multiple of 4: 255 becomes 252 and 5 becomes 4.
    height &= ~3;
  } else {
    auto raster = std::make_unique<FieldRaster>();
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y) raster->SetPixel(x, y, ColourAt(x, y));
    ASSERT_TRUE(Done(WriteColourBmp(bmp, *raster, width, height), &error)) << error;
  }
  // Built after the rounding so the expected dump matches the saved grey size.
  const std::vector<std::uint8_t> expected = ExpectedDump(picture, width, height);

  if (reader == Reader::kPillow) {
    const std::string expectedPath = folder.File("expected.dump");
    WriteFileBytes(expectedPath, expected);
    // The script gets the BMP and the expected dump and must exit with 0 for the test to pass.
    const std::string script = std::string(ORVANEL_TEST_DATA_DIR) + "/export/read_bmp.py";
    EXPECT_EQ(RunShell(PythonWithPillow() + " " + Quoted(script) + " " + Quoted(bmp) + " " +
                       Quoted(expectedPath)),
              0);
  } else {
    const std::string rgb = folder.File("decoded.rgb");
    // convert writes raw 8-bit RGB with no header, top row first, the same order as the dump.
    ASSERT_EQ(RunShell("convert " + Quoted(bmp) + " -depth 8 rgb:" + Quoted(rgb)), 0);
    const std::vector<std::uint8_t> decoded = ReadFileBytes(rgb);
    // Drops the 8-byte size header that only the Pillow script reads.
    const std::vector<std::uint8_t> pixels(expected.begin() + 8, expected.end());
    ASSERT_EQ(decoded.size(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Three bytes per pixel; the failure message turns the byte index back into x, y and
      // channel.
      const std::size_t pixel = i / 3;
      ASSERT_EQ(decoded[i], pixels[i]) << "pixel (" << pixel % std::size_t(width) << ", "
                                       << pixel / std::size_t(width) << ") channel " << i % 3;
    }
  }
}

// Grey widths below 4 give an empty picture, which no reader opens; the byte tests cover them.
constexpr Picture kPictures[] = {
    {Kind::kGrey, 4, 4},       {Kind::kGrey, 5, 5},     {Kind::kGrey, 255, 255},
    {Kind::kGrey, 256, 256},   {Kind::kGrey, 256, 4},   {Kind::kColour, 1, 4},
    {Kind::kColour, 1, 255},   {Kind::kColour, 3, 5},   {Kind::kColour, 4, 4},
    {Kind::kColour, 255, 255}, {Kind::kColour, 255, 5}, {Kind::kColour, 256, 256},
};

// Every reader is paired with every picture, 24 cases, each named like Pillow_Grey_4x4 from
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpReadBack,
    ::testing::Combine(::testing::Values(Reader::kPillow, Reader::kImageMagick),
                       ::testing::ValuesIn(kPictures)),
    [](const auto& info) {
      const Reader reader = std::get<0>(info.param);
      const Picture picture = std::get<1>(info.param);
      return std::string(reader == Reader::kPillow ? "Pillow_" : "ImageMagick_") +
             (picture.kind == Kind::kGrey ? "Grey_" : "Colour_") + std::to_string(picture.width) +
             "x" + std::to_string(picture.height);
    });

}  // namespace
}  // namespace orvanel
