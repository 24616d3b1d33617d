/*
 * Pins the shared colour tables: the YUV table, indexed by amplitude byte then phase step, and the
 * RB palette, indexed by phase step alone. The tests check telling entries and bounds that hold
 * over every entry. They also check that SharedColourTables returns one object equal to freshly
 * built tables.
 */
#include <gtest/gtest.h>

#include "render/ColourTables.h"

namespace orvanel {
namespace {

struct Channels {
  unsigned red, green, blue;
};

::testing::AssertionResult SameColour(Rgb got, Channels want) {
  // Compares the packed colours whole; on failure both colours are printed channel by channel, so
  // a one-unit rounding miss shows which channel is off.
  if (got == MakeRgb(want.red, want.green, want.blue)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << RedOf(got) << ", " << GreenOf(got) << ", " << BlueOf(got) << "), want ("
         << want.red << ", " << want.green << ", " << want.blue << ")";
}

TEST(YuvTable, TellingEntries) {
  struct Case {
    int a, p;
    Channels colour;
  };
  // Rows scale with the amplitude: at p = 40, row 255 gives (255, 115, 128) and row 128 about half
  // of it, (128, 58, 64). The notes mark where float or double rounding decides an entry.
  const Case cases[] = {
      {255, 0, {255, 230, 0}},  // 229.5 goes to the even 230
      {255, 1, {255, 227, 3}},   {255, 40, {255, 115, 128}},  {255, 60, {255, 57, 191}},
      {255, 79, {255, 3, 252}},  {255, 80, {255, 0, 255}},    {255, 120, {128, 115, 255}},
      {255, 160, {0, 230, 255}}, {255, 200, {128, 230, 128}}, {255, 239, {252, 230, 3}},
      {128, 0, {128, 115, 0}},   {128, 40, {128, 58, 64}},    {1, 0, {1, 1, 0}},
      {1, 40, {1, 0, 0}},      // blue 0.5 goes to 0
      {5, 8, {5, 4, 1}},       // 8/80 as a float is above 0.1
      {10, 84, {9, 0, 10}},    // 1 - 4/80 as a float is below 0.95
      {80, 15, {80, 58, 15}},  // (80 * 0.8125) * 0.9 is exactly 58.5 in double
  };
  const YuvTable& table = SharedColourTables().yuv;
  for (const Case& c : cases)
    EXPECT_TRUE(SameColour(table[c.a][c.p], c.colour)) << "YuvTable[" << c.a << "][" << c.p << "]";
}

TEST(YuvTable, RowZeroIsBlackAndNoChannelExceedsTheAmplitude) {
  const YuvTable& table = SharedColourTables().yuv;
  for (int p = 0; p < kPhaseSteps; ++p) EXPECT_EQ(table[0][p], kBlack) << "p=" << p;
  for (unsigned a = 0; a < kAmplitudeLevels; ++a)
    for (int p = 0; p < kPhaseSteps; ++p) {
      const Rgb c = table[a][p];
      // The top byte must stay clear and no channel may exceed the row's amplitude, so a sample is
      // never shown brighter than its amplitude byte.
      ASSERT_TRUE((c >> 24) == 0 && RedOf(c) <= a && GreenOf(c) <= a && BlueOf(c) <= a)
          << "YuvTable[" << a << "][" << p << "]";
    }
}

TEST(RbPalette, TellingEntries) {
  struct Case {
    int p;
    Channels colour;
  };
  // The k notes mark halves that land on the even neighbour: 12.5 to 12, 37.5 to 38, 62.5 to 62,
  // 87.5 to 88 and 112.5 to 112.
  const Case cases[] = {
      {0, {0, 0, 0}},         {1, {4, 0, 0}},         {24, {48, 0, 0}},  // k = 12.5 -> 12
      {59, {124, 0, 0}},      {60, {124, 0, 0}},      {61, {128, 4, 4}},
      {72, {152, 52, 52}},                             // k = 37.5 -> 38
      {100, {208, 164, 164}}, {120, {248, 244, 244}},  // k = 62.5 -> 62
      {121, {252, 252, 252}}, {122, {244, 244, 248}}, {150, {132, 132, 192}},
      {168, {52, 52, 152}},  // k = 87.5 -> 88
      {179, {12, 12, 132}},   {180, {12, 12, 128}},   {181, {12, 12, 128}},
      {182, {0, 0, 124}},     {216, {0, 0, 56}},  // k = 112.5 -> 112
      {239, {0, 0, 8}},
  };
  const RbPalette& palette = SharedColourTables().rb;
  for (const Case& c : cases) EXPECT_TRUE(SameColour(palette[c.p], c.colour)) << "p=" << c.p;
}

// The palette runs from black through red to one near-white just past half a turn, then through
// blue back towards black: a level mapping shifted by one step moves the brightest entry.
TEST(RbPalette, BrightestEntryIsTheNearWhiteJustPastHalfATurn) {
  const RbPalette& palette = SharedColourTables().rb;
  int brightest = 0;
  const auto sum = [](Rgb c) { return RedOf(c) + GreenOf(c) + BlueOf(c); };
  for (int p = 0; p < kPhaseSteps; ++p) {
    EXPECT_EQ(palette[p] >> 24, 0u) << "p=" << p;
    // The strict comparison keeps the first of equally bright entries.
    if (sum(palette[p]) > sum(palette[brightest])) brightest = p;
  }
  EXPECT_EQ(brightest, 121);
  EXPECT_EQ(sum(palette[0]), 0u);
}

TEST(ColourTables, SharedTablesAreTheBuiltOnes) {
  // Static storage holds the freshly built tables rather than the test's stack.
  static YuvTable yuv;
  static RbPalette rb;
  BuildYuvTable(yuv);
  BuildRbPalette(rb);
  EXPECT_EQ(SharedColourTables().yuv, yuv);
  EXPECT_EQ(SharedColourTables().rb, rb);
  // Both calls return the same object.
  EXPECT_EQ(&SharedColourTables(), &SharedColourTables());
}

}  // namespace
}  // namespace orvanel
