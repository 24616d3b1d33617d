// orvanel-render's pictures for print: --colour-bar appends the view's key, --scale-up writes
// blocks, --dpi the resolution; the picture itself is the one -o saves without them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Maps.h"
#include "support/Process.h"

namespace orvanel::test {
namespace {

Outcome Render(const ScratchDir& dir, const std::vector<std::string>& args) {
  return RunProgram(dir, ORVANEL_RENDER_EXE, args);
}

// Assembles a little-endian 32-bit value from four bytes starting at at, so bytes 0x40 0x01 0x00
// 0x00 give 320. Since b.at checks bounds, a short file throws rather than reading past its end.
std::uint32_t U32At(const Bytes& b, std::size_t at) {
  return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 |
         std::uint32_t(b.at(at + 2)) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}

// The pixels of a BMP as 0xBBGGRR, row-major from the top: 8-bit grey with its palette of
// greys, or 24-bit colour with rows padded to 4 bytes.
struct BmpPixels {
  int width = 0;
  int height = 0;
  std::uint32_t perMetre = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};
// Takes the width (18), height (22), horizontal pixels a metre (38), pixel data offset (10) and
// bits per pixel (28) from their fixed places in the BMP headers. Rows are read as stored
// bottom-up.
BmpPixels ReadBmp(const Bytes& b) {
  BmpPixels p;
  p.width = int(U32At(b, 18));
  p.height = int(U32At(b, 22));
  p.perMetre = U32At(b, 38);
  const std::uint32_t offset = U32At(b, 10);
  const int bits = int(b.at(28));
  // Each stored row is rounded up to a multiple of 4 bytes: a 3-pixel 24-bit row holds 9 bytes and
  // takes 12, while 8-bit rows of 320 pixels need no padding.
  const std::size_t stride = (std::size_t(p.width) * (bits / 8) + 3) & ~std::size_t(3);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // The top row of the picture is the last row in the file, so y counts back from height - 1.
      const std::size_t at = offset + std::size_t(p.height - 1 - y) * stride;
      if (bits == 8) {
        const std::uint32_t g = b.at(at + x);
        // The grey byte fills all three channels, so an 8-bit grey pixel compares equal to the
        // same grey in a 24-bit file.
        p.pixels.push_back(g | g << 8 | g << 16);
      } else {
        const std::size_t px = at + std::size_t(x) * 3;
        // The file stores blue, green, red; red is put in the low byte to give 0xBBGGRR.
        p.pixels.push_back(std::uint32_t(b.at(px + 2)) | std::uint32_t(b.at(px + 1)) << 8 |
                           std::uint32_t(b.at(px)) << 16);
      }
    }
  return p;
}

// grey says whether the print is expected as an 8-bit file; scaleUp is the block size in pixels.
struct PrintCase {
  const char* name;
  std::vector<std::string> view;
  int scaleUp;
  bool grey;
};

TEST(RenderPrint, BarBlocksAndResolutionAroundTheSamePicture) {
  ScratchDir dir;
  const std::string map = WriteApm(dir, "in.apm", 256, 256, VariedSample);
  for (const PrintCase& c :
       {PrintCase{"intensity, log", {"--view", "intensity", "--scale", "log"}, 2, true},
        PrintCase{"complex", {"--view", "complex"}, 3, false},
        PrintCase{"hologram", {"--view", "hologram"}, 1, true}}) {
    // The same view without the extras is the reference picture that the print must repeat in
    // blocks.
    std::vector<std::string> plainArgs = {map, "-o", dir.File("plain.bmp")};
    plainArgs.insert(plainArgs.end(), c.view.begin(), c.view.end());
    ASSERT_EQ(Render(dir, plainArgs).status, 0) << c.name;
    std::vector<std::string> args = {map,
                                     "-o",
                                     dir.File("print.bmp"),
                                     "--colour-bar",
                                     "--scale-up",
                                     std::to_string(c.scaleUp),
                                     "--dpi",
                                     "300"};
    args.insert(args.end(), c.view.begin(), c.view.end());
    const Outcome o = Render(dir, args);
    ASSERT_EQ(o.status, 0) << c.name << ": " << o.err;
    const Bytes printBytes = ReadFileBytes(dir.File("print.bmp"));
    EXPECT_EQ(printBytes.at(28), c.grey ? 8 : 24) << c.name;
    const BmpPixels plain = ReadBmp(ReadFileBytes(dir.File("plain.bmp")));
    const BmpPixels print = ReadBmp(printBytes);
    const int k = c.scaleUp;
    // The bar adds 64 columns before scaling, so for the complex case with k = 3 the print is 960
    // x 768.
    ASSERT_EQ(print.width, (256 + 64) * k) << c.name;
    ASSERT_EQ(print.height, 256 * k) << c.name;
    // 300 dots an inch is 300 / 0.0254 = 11811.02 pixels a metre.
    EXPECT_EQ(print.perMetre, 11811u) << c.name;
    int wrong = 0;
    for (int y = 0; y < print.height; ++y)
      for (int x = 0; x < 256 * k; ++x) wrong += print.At(x, y) != plain.At(x / k, y / k);
    EXPECT_EQ(wrong, 0) << c.name;
    // The bar beside it: white next to the picture, with black (frame, ticks, labels) in it.
    int black = 0;
    for (int y = 0; y < print.height; ++y)
      for (int x = 256 * k; x < print.width; ++x) black += print.At(x, y) == 0;
    EXPECT_EQ(print.At(256 * k, 0), 0xFFFFFFu) << c.name;
    // More black than two full-height columns, e.g. over 1024 pixels at k = 2.
    EXPECT_GT(black, 2 * print.height) << c.name;
  }
}

TEST(RenderPrint, PngGetsItsResolutionChunk) {
  ScratchDir dir;
  const std::string map = WriteApm(dir, "in.apm", 40, 30, VariedSample);
  const Outcome o = Render(dir, {map, "--view", "phase", "--dpi", "96", "-o", dir.File("p.png")});
  ASSERT_EQ(o.status, 0) << o.err;
  const Bytes png = ReadFileBytes(dir.File("p.png"));
  // The 8-byte signature, 25-byte IHDR and 21-byte pHYs end at byte 54, so any longer file holds
  // the whole chunk.
  ASSERT_GT(png.size(), 54u);
  // The pHYs chunk's length sits at 33-36 and its type at 37-40; its x resolution starts at 41.
  EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "pHYs");
  // 96 dpi: 3780 pixels a metre, big-endian.
  EXPECT_EQ(png.at(43), 0x0E);
  EXPECT_EQ(png.at(44), 0xC4);
}

TEST(RenderPrint, TheExtrasNeedAPicture) {
  ScratchDir dir;
  const std::string map = WriteApm(dir, "in.apm", 8, 8, VariedSample);
  // Each print option is given with only --save-apm as output, so there is no picture for it to
  // act on.
  for (const char* option : {"--colour-bar", "--dpi=300", "--scale-up=2"}) {
    const Outcome o = Render(dir, {map, option, "--save-apm", dir.File("m.apm")});
    EXPECT_EQ(o.status, 2) << option;
    EXPECT_TRUE(Contains(o.err, "need -o")) << o.err;
  }
}

}  // namespace
}  // namespace orvanel::test
