// The PNG files hold the pixels of the BMP files of the same picture: Pillow decodes both and
// compares them pixel for pixel.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "export/Png.h"
#include "support/Files.h"
#include "support/Outcome.h"

namespace orvanel {
namespace {

using test::ScratchDir;

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first interpreter that has Pillow; the one on PATH may be a private Python without it.
const std::string& PythonWithPillow() {
  static const std::string found = [] {
    for (const char* python : {"python3", "/usr/bin/python3"}) {
      if (RunShell(std::string(python) + " -c 'import PIL.Image' >/dev/null 2>&1") == 0)
        return python;
    }
    return "";
  }();
  return found;
}

// Arguments: the PNG, the BMP, the mode the PNG must decode to ("L" or "RGB"). Exit status 0
// when both decode to the same pixels; else the first difference on stderr.
constexpr char kCompareScript[] = R"(
import sys
from PIL import Image
png, bmp = Image.open(sys.argv[1]), Image.open(sys.argv[2])
if (png.format, png.mode) != ("PNG", sys.argv[3]):
    sys.exit(f"read as {png.format} {png.mode}, expected PNG {sys.argv[3]}")
if png.size != bmp.size:
    sys.exit(f"size {png.size}, the BMP {bmp.size}")
a, b = png.convert("RGB"), bmp.convert("RGB")
for y in range(png.size[1]) if a.tobytes() != b.tobytes() else []:
    for x in range(png.size[0]):
        if a.getpixel((x, y)) != b.getpixel((x, y)):
            sys.exit(f"pixel ({x}, {y}) is {a.getpixel((x, y))}, the BMP {b.getpixel((x, y))}")
)";

enum class Kind { kGrey, kColour };

struct PngCase {
  Kind kind;
  int width, height;
};

void PrintTo(const PngCase& c, std::ostream* os) {
  *os << (c.kind == Kind::kGrey ? "grey " : "colour ") << c.width << "x" << c.height;
}

// Every channel varies differently across the picture, so swapped channels, mirrored rows or a
// wrong row length all show.
Rgb ColourAt(int x, int y) {
  return MakeRgb((x + 1) & 0xFF, (y + 50) & 0xFF, (x * 7 + y * 13 + 100) & 0xFF);
}
std::uint8_t GreyAt(int x, int y) { return std::uint8_t((x * 3 + y * 5 + x * y) & 0xFF); }

class PngFile : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngFile, HoldsThePixelsOfTheBmp) {
  const PngCase c = GetParam();
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string png = dir.File("picture.png");
  const std::string bmp = dir.File("picture.bmp");
  std::string error;
  bool saved = false;
  if (c.kind == Kind::kGrey) {
    const auto grey = std::make_unique<GreyLevels>();
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y) (*grey)[x][y] = GreyAt(x, y);
    const auto w = std::uint16_t(c.width), h = std::uint16_t(c.height);
    ASSERT_TRUE(Done(WriteGreyBmp(bmp, *grey, w, h), &error)) << error;
    saved = Done(WriteGreyPng(png, *grey, w, h), &error);
    EXPECT_EQ(test::ReadFileBytes(png), saved ? EncodeGreyPng(*grey, w, h) : test::Bytes{});
  } else {
    const auto raster = std::make_unique<FieldRaster>();
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y) raster->SetPixel(x, y, ColourAt(x, y));
    ASSERT_TRUE(Done(WriteColourBmp(bmp, *raster, c.width, c.height), &error)) << error;
    saved = Done(WriteColourPng(png, *raster, c.width, c.height), &error);
    EXPECT_EQ(test::ReadFileBytes(png),
              saved ? EncodeColourPng(*raster, c.width, c.height) : test::Bytes{});
  }

  // The grey file keeps the part whose sides are multiples of 4; below 4 nothing is left, and a
  // PNG cannot be empty.
  if (c.kind == Kind::kGrey && (c.width < 4 || c.height < 4)) {
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "Cannot create file " + png + ": the picture has no pixels");
    EXPECT_FALSE(std::filesystem::exists(png));
    return;
  }
  ASSERT_TRUE(saved) << error;
  if (PythonWithPillow().empty())
    GTEST_SKIP() << "Python 3 with Pillow (python3-pil) is not installed";
  EXPECT_EQ(RunShell(PythonWithPillow() + " -c " + Quoted(kCompareScript) + " " + Quoted(png) +
                     " " + Quoted(bmp) + " " + (c.kind == Kind::kGrey ? "L" : "RGB")),
            0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PngFile,
    ::testing::Values(PngCase{Kind::kGrey, 1, 1}, PngCase{Kind::kGrey, 3, 5},
                      PngCase{Kind::kGrey, 255, 255}, PngCase{Kind::kGrey, 256, 256},
                      PngCase{Kind::kColour, 1, 1}, PngCase{Kind::kColour, 3, 5},
                      PngCase{Kind::kColour, 255, 255}, PngCase{Kind::kColour, 256, 256}),
    [](const auto& info) {
      return std::string(info.param.kind == Kind::kGrey ? "Grey_" : "Colour_") +
             std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

TEST(PngSavers, ReportTheFileThatCannotBeWritten) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const auto grey = std::make_unique<GreyLevels>();
  const LegendRaster legend;
  const std::string missing = dir.File("missing/x.png");
  std::string error;
  EXPECT_FALSE(Done(WriteGreyPng(missing, *grey, 8, 8), &error));
  EXPECT_EQ(error, "Cannot create file " + missing + ": No such file or directory");
  error.clear();
  EXPECT_FALSE(Done(WriteColourPng(missing, legend, kLegendSize, kLegendSize), &error));
  EXPECT_EQ(error, "Cannot create file " + missing + ": No such file or directory");
}

}  // namespace
}  // namespace orvanel
