/*
 * Checks the intensity and hologram views pixel by pixel. The intensity view takes two switches,
 * re2 and im2, from IntensityBoxes. The hologram view mixes each sample with a reference wave
 * tilted by HologramTilt. Single-sample stores pin exact grey levels, full stores check patterns
 * across the raster, and the legend from BuildLegend checks what its rings reach.
 */
#include <gtest/gtest.h>

#include "model/Legend.h"
#include "render/Views.h"
#include "support/Stores.h"

namespace orvanel {
namespace {

using test::FillField;
using test::FillLegend;
using test::NewStore;

TEST(IntensityView, GreyLevelOfOneSample) {
  struct Case {
    bool re2, im2;
    std::uint8_t a, p;
    unsigned level;
  };
  // With both switches on, the level is A squared over 255 whatever the phase. With re2 alone,
  // phases 0 and 120 keep the full level (200 * 200 / 255 = 156.9 gives 157), while phases 60 and
  // 180 give 0. im2 alone swaps the two pairs, and with neither switch the pixel is black.
  const Case cases[] = {
      {true, true, 255, 0, 255},   {true, true, 255, 77, 255},
      {true, true, 128, 13, 64},  // 16384 / 255 = 64.25
      {true, true, 8, 200, 0},    // 64 / 255 is below one half
      {true, false, 200, 60, 0},   {true, false, 200, 180, 0},
      {true, false, 200, 0, 157},  {true, false, 200, 120, 157},
      {false, true, 200, 0, 0},    {false, true, 200, 120, 0},
      {false, true, 200, 60, 157}, {false, true, 200, 180, 157},
      {false, false, 255, 60, 0},
  };
  for (const Case& c : cases) {
    auto store = NewStore(0, 0);
    store->fieldMap[0][0] = {c.a, c.p};
    Draw(*store, View::Intensity, test::IntensityBoxes(c.re2, c.im2));
    EXPECT_EQ(store->field.Pixel(0, 0), Grey(c.level))
        << "re2=" << c.re2 << " im2=" << c.im2 << " A=" << int(c.a) << " p=" << int(c.p);
  }
}

TEST(IntensityView, WholeLegendSquareIsDrawn) {
  auto store = NewStore();
  BuildLegend(store->legendMap);
  Draw(*store, View::Intensity, test::IntensityBoxes(false, false));
  LegendRaster black;
  black.Fill(kBlack);
  EXPECT_TRUE(test::SameRaster(store->legend, black));

  Draw(*store, View::Intensity, test::IntensityBoxes(true, true));
  EXPECT_EQ(store->legend.Pixel(0, 0), kBlack);  // a corner no ring reaches
  EXPECT_EQ(store->legend.Pixel(32, 64), Grey(255));
}

TEST(HologramView, UntiltedReferenceGivesTheFieldsOwnFringe) {
  struct Case {
    std::uint8_t a, p;
    unsigned level;
  };
  // The levels fit 63.75 (1 + a^2 + 2a cos phase) with a = A / 255. A = 0 gives 63.75, shown as
  // 64, for any phase, and A = 255 gives 255 at phase 0 and 0 at half a turn.
  const Case cases[] = {
      {255, 0, 255},   {255, 120, 0}, {0, 0, 64},
      {0, 93, 64},     {128, 0, 144},  // 63.75 (1 + a)^2 = 143.81 with a = 128/255
      {255, 240, 255},                 // a phase byte of 240 is one full turn
  };
  for (const Case& c : cases) {
    auto store = NewStore(0, 0);
    store->fieldMap[0][0] = {c.a, c.p};
    Draw(*store, View::Hologram, test::HologramTilt(0, 0));
    EXPECT_EQ(store->field.Pixel(0, 0), Grey(c.level)) << "A=" << int(c.a) << " p=" << int(c.p);
  }
}

TEST(HologramView, HalfTurnPerPixelAlternatesAlongTheTiltedAxisOnly) {
  // 128 turns over 256 pixels: the reference flips sign from one pixel to the next.
  struct Case {
    int holX, holY;
    bool alongColumns;
  };
  for (const Case c : {Case{128, 0, true}, Case{0, 128, false}}) {
    auto store = NewStore();
    FillField(*store, {255, 0});
    Draw(*store, View::Hologram, test::HologramTilt(c.holX, c.holY));
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y) {
        // Only the tilted axis alternates; along the other axis every pixel of a line is the same.
        const int step = c.alongColumns ? x : y;
        ASSERT_EQ(store->field.Pixel(x, y), Grey(step % 2 == 0 ? 255 : 0))
            << "holX=" << c.holX << " holY=" << c.holY << " at (" << x << ", " << y << ")";
      }
  }
}

TEST(HologramView, TiltPerPixelIsHeldInSinglePrecision) {
  // The level is 60.499986 with the single-precision tilt, 60.500006 with a double one.
  struct Case {
    int holX, holY, x, y;
  };
  for (const Case c : {Case{-50, 0, 149, 0}, Case{0, -50, 0, 149}}) {
    auto store = NewStore();
    // These values put the level within a hair of 60.5, so the precision of the tilt decides which
    // way it rounds.
    store->fieldMap[c.x][c.y] = {17, 52};
    Draw(*store, View::Hologram, test::HologramTilt(c.holX, c.holY));
    EXPECT_EQ(store->field.Pixel(c.x, c.y), Grey(60)) << "holX=" << c.holX;
  }
}

TEST(HologramView, LegendReferenceIsTiltedAlongRowsOnly) {
  auto store = NewStore();
  FillLegend(*store, {255, 0});
  Draw(*store, View::Hologram, test::HologramTilt(0, 20));
  const LegendRaster first = store->legend;
  for (int y = 0; y < kLegendSize; ++y)
    for (int x = 1; x < kLegendSize; ++x)
      ASSERT_EQ(first.Pixel(x, y), first.Pixel(0, y)) << "row " << y << " is not constant";
  EXPECT_EQ(first.Pixel(0, 0), Grey(255));
  EXPECT_EQ(first.Pixel(0, 3), Grey(74));  // psi = 2 rad: 63.75 (2 + 2 cos 2) = 74.44

  // A different tilt leaves the legend unchanged, so the legend's reference does not follow these
  // settings.
  Draw(*store, View::Hologram, test::HologramTilt(-37, 50));
  EXPECT_TRUE(test::SameRaster(store->legend, first));
}

TEST(HologramView, LegendCornersAreGrey64) {
  auto store = NewStore();
  BuildLegend(store->legendMap);
  // The corners hold amplitude 0, which gives 63.75, shown as 64, whatever the phase.
  Draw(*store, View::Hologram, test::HologramTilt(0, 20));
  for (auto [x, y] : {std::pair{0, 0}, {0, 64}, {64, 0}, {64, 64}})
    EXPECT_EQ(store->legend.Pixel(x, y), Grey(64)) << x << ", " << y;
}

}  // namespace
}  // namespace orvanel
