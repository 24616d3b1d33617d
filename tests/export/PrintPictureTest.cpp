// Pictures for print: the resolution written into PNG and BMP files (read back by the file
// layout and, for PNG, by Pillow, which checks the chunk's CRC), the enlargement into blocks,
// the colour bar's ticks and labels, and the composed picture.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/Picture.h"
#include "export/PrintPicture.h"
#include "render/ColourBar.h"
#include "render/PerceptualPalette.h"
#include "support/Files.h"

namespace orvanel {
namespace {

using test::ScratchDir;

std::uint32_t BigEndianAt(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b.at(at)) << 24 | std::uint32_t(b.at(at + 1)) << 16 |
         std::uint32_t(b.at(at + 2)) << 8 | std::uint32_t(b.at(at + 3));
}
std::uint32_t LittleEndianAt(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 |
         std::uint32_t(b.at(at + 2)) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}

// A small picture of distinct colours.
FieldRaster Pattern(int width, int height) {
  FieldRaster r(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) r.SetPixel(x, y, MakeRgb(40 * x, 50 * y, (x * 7 + y) & 255));
  return r;
}

struct DpiCase {
  int dpi;
  std::uint32_t perMetre;  // dpi / 0.0254, rounded
};
const DpiCase kDpiCases[] = {{1, 39},      {72, 2835},   {96, 3780},
                             {300, 11811}, {600, 23622}, {100000, 3937008}};

TEST(PrintPicture, DpiIsWrittenAsPixelsPerMetreInBmpAndPng) {
  const FieldRaster picture = Pattern(5, 3);
  for (const DpiCase& c : kDpiCases) {
    std::vector<std::uint8_t> bmp, png, plainPng;
    ASSERT_TRUE(EncodeColourPicture(PictureFormat::kBmp, picture, 5, 3, &bmp));
    ASSERT_TRUE(EncodeColourPicture(PictureFormat::kPng, picture, 5, 3, &png));
    plainPng = png;
    ASSERT_TRUE(SetPictureDpi(PictureFormat::kBmp, c.dpi, &bmp));
    ASSERT_TRUE(SetPictureDpi(PictureFormat::kPng, c.dpi, &png));
    EXPECT_EQ(LittleEndianAt(bmp, 38), c.perMetre) << c.dpi << " dpi, across";
    EXPECT_EQ(LittleEndianAt(bmp, 42), c.perMetre) << c.dpi << " dpi, down";
    // The chunk right after the header: length 9, pHYs, across, down, unit 1 (metre).
    ASSERT_EQ(png.size(), plainPng.size() + 21);
    EXPECT_EQ(BigEndianAt(png, 33), 9u);
    EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "pHYs");
    EXPECT_EQ(BigEndianAt(png, 41), c.perMetre);
    EXPECT_EQ(BigEndianAt(png, 45), c.perMetre);
    EXPECT_EQ(png[49], 1);
    // Everything else as it was.
    EXPECT_TRUE(std::equal(plainPng.begin(), plainPng.begin() + 33, png.begin()));
    EXPECT_TRUE(std::equal(plainPng.begin() + 33, plainPng.end(), png.begin() + 54));
  }
  std::vector<std::uint8_t> notPicture = {1, 2, 3};
  EXPECT_FALSE(SetPictureDpi(PictureFormat::kPng, 300, &notPicture));
  EXPECT_FALSE(SetPictureDpi(PictureFormat::kBmp, 300, &notPicture));
}

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pillow reads the resolution back (and refuses a chunk whose CRC is wrong).
TEST(PrintPicture, PillowReadsTheDpiOfThePng) {
  std::string python;
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (RunShell(std::string(p) + " -c 'import PIL.Image' >/dev/null 2>&1") == 0) {
      python = p;
      break;
    }
  if (python.empty()) GTEST_SKIP() << "no Python with Pillow";
  ScratchDir dir;
  const FieldRaster picture = Pattern(6, 4);
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeColourPicture(PictureFormat::kPng, picture, 6, 4, &png));
  ASSERT_TRUE(SetPictureDpi(PictureFormat::kPng, 300, &png));
  const std::string path = dir.File("dpi.png");
  test::WriteFileBytes(path, png);
  const std::string script =
      "import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.load(); "
      "d = i.info.get('dpi'); sys.exit(0 if d and abs(d[0] - 300) < 0.01 and "
      "abs(d[1] - 300) < 0.01 and i.getpixel((5, 3)) == (200, 150, 38) else 1)";
  EXPECT_EQ(RunShell(python + " -c \"" + script + "\" '" + path + "'"), 0);
}

TEST(PrintPicture, ScaleUpWritesEachPixelAsABlock) {
  const FieldRaster picture = Pattern(7, 5);
  for (const int k : {1, 2, 3, 8}) {
    FieldRaster scaled;
    ASSERT_TRUE(ScaleUpPicture(picture.pixels.data(), 7, 6, 4, k, &scaled)) << k;
    ASSERT_EQ(scaled.Width(), 6 * k);
    ASSERT_EQ(scaled.Height(), 4 * k);
    int wrong = 0;
    for (int y = 0; y < 4 * k; ++y)
      for (int x = 0; x < 6 * k; ++x) wrong += scaled.Pixel(x, y) != picture.Pixel(x / k, y / k);
    EXPECT_EQ(wrong, 0) << "factor " << k;
  }
  FieldRaster scaled;
  EXPECT_FALSE(ScaleUpPicture(picture.pixels.data(), 7, 7, 5, 10000, &scaled));
  EXPECT_FALSE(ScaleUpPicture(picture.pixels.data(), 7, 7, 5, 0, &scaled));
}

struct TickCase {
  const char* what;
  View view;
  IntensityScale scale;
  std::vector<ColourBarTick> ticks;
};

const TickCase kTickCases[] = {
    {"linear intensity",
     View::Intensity,
     {},
     {{0, "0"}, {0.25, "0.25"}, {0.5, "0.5"}, {0.75, "0.75"}, {1, "1"}}},
    {"log 40 dB",
     View::Intensity,
     {ScaleKind::kLog, 40, 0.5},
     {{0, "-40"}, {0.25, "-30"}, {0.5, "-20"}, {0.75, "-10"}, {1, "0 dB"}}},
    {"log 97.5 dB: the bottom end, then every 20 dB",
     View::Intensity,
     {ScaleKind::kLog, 97.5, 0.5},
     {{0, "-97.5"},
      {1 - 80 / 97.5, "-80"},
      {1 - 60 / 97.5, "-60"},
      {1 - 40 / 97.5, "-40"},
      {1 - 20 / 97.5, "-20"},
      {1, "0 dB"}}},
    {"log 12 dB: every 5 dB",
     View::Intensity,
     {ScaleKind::kLog, 12, 0.5},
     {{0, "-12"}, {1 - 10 / 12.0, "-10"}, {1 - 5 / 12.0, "-5"}, {1, "0 dB"}}},
    // The fraction of the peak whose grey is at each quarter of the ramp: t^(1 / gamma).
    {"gamma 0.5",
     View::Intensity,
     {ScaleKind::kGamma, 40, 0.5},
     {{0, "0"}, {0.25, "0.062"}, {0.5, "0.25"}, {0.75, "0.56"}, {1, "1"}}},
    {"gamma 0.1: the fractions in powers of ten",
     View::Intensity,
     {ScaleKind::kGamma, 40, 0.1},
     {{0, "0"}, {0.25, "9.5e-7"}, {0.5, "9.8e-4"}, {0.75, "0.056"}, {1, "1"}}},
    {"the hologram is linear whatever the scale",
     View::Hologram,
     {ScaleKind::kLog, 40, 0.5},
     {{0, "0"}, {0.25, "0.25"}, {0.5, "0.5"}, {0.75, "0.75"}, {1, "1"}}},
    {"complex: the phase",
     View::Complex,
     {ScaleKind::kLog, 40, 0.5},
     {{0, "-p"}, {0.25, "-p/2"}, {0.5, "0"}, {0.75, "p/2"}, {1, "p"}}},
};

TEST(ColourBar, TicksOfEachViewAndScale) {
  for (const TickCase& c : kTickCases) {
    const std::vector<ColourBarTick> got = ColourBarTicks(c.view, c.scale);
    ASSERT_EQ(got.size(), c.ticks.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].position, c.ticks[i].position, 1e-12) << c.what << " tick " << i;
      EXPECT_EQ(got[i].label, c.ticks[i].label) << c.what << " tick " << i;
    }
  }
}

// Every character of every label has its glyph: each cell of a label drawn alone has ink.
TEST(ColourBar, EveryLabelIsDrawnWithAGlyphForEachCharacter) {
  std::vector<IntensityScale> scales = {{}, {ScaleKind::kGamma, 40, 0.1}};
  for (double range = 10; range <= 120; range += 2.5) scales.push_back({ScaleKind::kLog, range, 1});
  for (double gamma : {0.1, 0.3, 0.5, 1.0, 2.2, 10.0})
    scales.push_back({ScaleKind::kGamma, 40, gamma});
  for (const ViewEntry& entry : Views())
    for (const IntensityScale& scale : scales)
      for (const ColourBarTick& tick : ColourBarTicks(entry.view, scale)) {
        FieldRaster r(LabelWidth(tick.label) + 2, kLabelHeight);
        r.Fill(kWhite);
        DrawLabel(r, 0, 0, tick.label, kBlack);
        for (std::size_t i = 0; i < tick.label.size(); ++i) {
          if (tick.label[i] == ' ') continue;
          int ink = 0;
          for (int y = 0; y < kLabelHeight; ++y)
            for (int x = 0; x < 5; ++x) ink += r.Pixel(int(i) * 6 + x, y) == kBlack;
          EXPECT_GT(ink, 0) << "'" << tick.label[i] << "' of " << tick.label;
        }
        EXPECT_LE(LabelWidth(tick.label), kColourBarWidth - 27) << tick.label;
      }
}

// The picture with its bar: the picture's pixels unchanged, the whole a multiple of 4 wide, the
// ramp running from the peak at the top to black (or from pi to -pi) at the bottom.
TEST(ColourBar, AppendedToThePictureWithTheRampOfTheView) {
  for (const int width : {256, 30, 61}) {
    const FieldRaster picture = Pattern(width, 200);
    for (const View view : {View::Intensity, View::Phase, View::RbPalette}) {
      const FieldRaster out = WithColourBar(picture.pixels.data(), width, width, 200, view, {});
      ASSERT_EQ(out.Width() % 4, 0);
      ASSERT_GE(out.Width(), width + kColourBarWidth);
      ASSERT_EQ(out.Height(), 200);
      int changed = 0;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < width; ++x) changed += out.Pixel(x, y) != picture.Pixel(x, y);
      EXPECT_EQ(changed, 0);
      // Down the middle of the ramp: the frame, then the top colour ... the bottom colour.
      const int middle = width + 6 + 7;
      int first = 0;
      while (first < 200 && out.Pixel(middle, first) != kBlack) ++first;
      int last = 199;
      while (last > 0 && out.Pixel(middle, last) != kBlack) --last;
      ASSERT_LT(first + 2, last);
      EXPECT_EQ(out.Pixel(middle, first + 1), ColourBarColour(view, 1.0));
      EXPECT_EQ(out.Pixel(middle, last - 1), ColourBarColour(view, 0.0));
      // Half way down, the colour of the middle of the ramp, to a row.
      const int half = (first + last) / 2;
      bool found = false;
      for (int y = half - 1; y <= half + 1; ++y)
        for (double p = 0.49; p <= 0.51; p += 0.001)
          found = found || out.Pixel(middle, y) == ColourBarColour(view, p);
      EXPECT_TRUE(found) << ViewName(view) << " width " << width;
    }
  }
  EXPECT_EQ(ColourBarColour(View::Intensity, 1.0), Grey(255));
  EXPECT_EQ(ColourBarColour(View::Intensity, 0.0), Grey(0));
  EXPECT_EQ(ColourBarColour(View::Phase, 0.5), SharedPerceptualPalettes().cyclic[0]);
  EXPECT_EQ(ColourBarColour(View::Phase, 0.75), SharedPerceptualPalettes().cyclic[60]);
  EXPECT_EQ(ColourBarColour(View::Phase, 0.25), SharedPerceptualPalettes().cyclic[180]);
}

// A grey picture for print: cut to whole groups of 4, bar appended, enlarged, in a grey file.
TEST(PrintPicture, GreyPictureWithBarEnlargedAndItsResolution) {
  const FieldRaster grey = [] {
    FieldRaster r(30, 22);
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 30; ++x) r.SetPixel(x, y, Grey(unsigned(x * 8 + y)));
    return r;
  }();
  PictureExtras extras;
  extras.colourBar = true;
  extras.scaleUp = 2;
  extras.dpi = 600;
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(EncodePrintPicture(PictureFormat::kBmp, grey.pixels.data(), 30, 30, 22,
                                 PictureKind::kGrey, View::Intensity, {}, extras, &bmp));
  // 28 + 64 = 92 columns, 20 rows, each doubled; one byte a pixel after 1078 bytes of headers.
  EXPECT_EQ(LittleEndianAt(bmp, 18), 184u);
  EXPECT_EQ(LittleEndianAt(bmp, 22), 40u);
  EXPECT_EQ(LittleEndianAt(bmp, 38), 23622u);
  ASSERT_EQ(bmp.size(), 1078u + 184u * 40u);
  // Rows bottom-up: display row y is file row 39 - y.
  const auto at = [&bmp](int x, int y) { return bmp[1078 + std::size_t(39 - y) * 184 + x]; };
  int wrong = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 56; ++x) wrong += at(x, y) != (x / 2) * 8 + y / 2;
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace orvanel
