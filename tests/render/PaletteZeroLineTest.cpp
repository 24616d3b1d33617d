/*
 * Checks rules every view in Views() shares, then the palette and zero-line views in detail. Each
 * row of Views() carries a view, its name and its LegendShape. The first two tests read these to
 * require drawing only inside the store's extent and exactly the row's legend shape. The palette
 * tests pin single-sample colours, show phase bytes 240 to 255 drawn as 0 to 15, and fix the open
 * disc's edge and the ring it leaves alone. ZeroLineColour pins the red and blue bands of width w,
 * and the last test counts calls to DrawView's hook.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/Legend.h"
#include "render/ColourTables.h"
#include "render/Views.h"
#include "support/Stores.h"

namespace orvanel {
namespace {

using test::NewStore;

constexpr Rgb kUntouched = MakeRgb(1, 254, 77);

// The views whose legend is the disc InLegendDisc.
std::vector<View> DiscViews() {
  // The list is read from the rows of Views(), so a view whose row says kDisc joins the disc tests
  // without being named here.
  std::vector<View> views;
  for (const ViewEntry& entry : Views())
    if (entry.legend == LegendShape::kDisc) views.push_back(entry.view);
  return views;
}

// A field of 100 x 50 samples: inside, the same pixels as a full-size drawing; outside,
// whatever was there before.
TEST(Views, DrawOnlyInsideTheExtent) {
  for (const ViewEntry& entry : Views()) {
    const View view = entry.view;
    auto full = NewStore();
    auto part = NewStore(99, 49);
    test::FillVariedField(*full);
    test::FillVariedField(*part);
    full->field.Fill(kUntouched);
    part->field.Fill(kUntouched);
    full->animStep = part->animStep = 19;  // (99, 49) is in band 20, painted red
    const ViewSettings settings = test::AnimationFrame(19);
    test::Draw(*full, view, settings);
    test::Draw(*part, view, settings);
    // The expected raster is the full-size drawing, with every pixel outside columns 0 to 99 and
    // rows 0 to 49 put back to the marker.
    FieldRaster want = full->field;
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y)
        if (x > 99 || y > 49) want.SetPixel(x, y, kUntouched);
    EXPECT_TRUE(test::SameRaster(part->field, want)) << "view " << entry.name;
    // Guards the extent's last corner: a drawing that stopped one column or row short would leave
    // it as the marker.
    EXPECT_NE(part->field.Pixel(99, 49), kUntouched) << "view " << entry.name;
  }
}

// Each view paints the part of the legend its row says, and nothing else: every sample of a
// square, the disc, or the animation's smaller disc (whose frame paints its red band here).
TEST(Views, PaintTheLegendShapeOfTheirRow) {
  for (const ViewEntry& entry : Views()) {
    auto store = NewStore();
    test::FillLegend(*store, {255, 8});  // in the animation's red band of frame 0
    store->legend.Fill(kUntouched);
    test::Draw(*store, entry.view, test::AnimationFrame(0));
    for (int x = 0; x < kLegendSize; ++x)
      for (int y = 0; y < kLegendSize; ++y) {
        // A square-legend view paints every sample, a disc view paints InLegendDisc, and any other
        // view paints the animation disc.
        const bool inShape = entry.legend == LegendShape::kSquare ? true
                             : entry.legend == LegendShape::kDisc ? InLegendDisc(x, y)
                                                                  : InAnimationDisc(x, y);
        ASSERT_EQ(store->legend.Pixel(x, y) != kUntouched, inShape)
            << "view " << entry.name << " at (" << x << ", " << y << ")";
      }
  }
}

TEST(PaletteViews, FieldColours) {
  struct Case {
    View palette;
    std::uint8_t a, p;
    Rgb colour;
  };
  // At A = 200, RbPalette gives the RB palette entry for p and YuvPalette gives the YUV table
  // entry for A and p. UvPalette gives row 255 of that table whatever A is.
  const Case cases[] = {
      {View::RbPalette, 200, 121, MakeRgb(252, 252, 252)},
      {View::RbPalette, 200, 0, kBlack},
      {View::UvPalette, 1, 40, MakeRgb(255, 115, 128)},  // amplitude ignored
      {View::UvPalette, 255, 40, MakeRgb(255, 115, 128)},
      {View::YuvPalette, 1, 40, MakeRgb(1, 0, 0)},
      {View::YuvPalette, 128, 40, MakeRgb(128, 58, 64)},
  };
  for (const Case& c : cases) {
    auto store = NewStore(0, 0);
    store->fieldMap[0][0] = {c.a, c.p};
    test::Draw(*store, c.palette);
    EXPECT_EQ(store->field.Pixel(0, 0), c.colour)
        << "palette " << int(c.palette) << " A=" << int(c.a) << " p=" << int(c.p);
  }
}

TEST(PaletteViews, PhaseBytesPastOneTurnShowTheirPhaseOneTurnLower) {
  for (View palette : {View::RbPalette, View::UvPalette, View::YuvPalette}) {
    auto store = NewStore(15, 1);
    for (int k = 0; k < 16; ++k) {
      store->fieldMap[k][0] = {200, static_cast<std::uint8_t>(k)};
      store->fieldMap[k][1] = {200, static_cast<std::uint8_t>(240 + k)};
    }
    test::Draw(*store, palette);
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(store->field.Pixel(k, 1), store->field.Pixel(k, 0))
          << "palette " << int(palette) << " p=" << 240 + k;
  }
}

// The palette and zero-line views draw the open disc of radius 32 around (32, 32).
TEST(PaletteViews, LegendDiscBoundary) {
  struct Case {
    int x, y;
    bool drawn;
  };
  // (10, 9) lies at squared distance 1013, inside this disc's 1024 but outside the animation
  // disc's 1011; (5, 10), at 1213, is outside.
  const Case cases[] = {
      {0, 32, false}, {32, 0, false}, {64, 32, false}, {32, 64, false},  // distance exactly 32
      {1, 32, true},  {32, 1, true},  {63, 32, true},  {32, 63, true},
      {10, 9, true},  {0, 0, false},  {64, 64, false}, {5, 10, false},
  };
  for (View view : DiscViews()) {
    auto store = NewStore();
    test::FillLegend(*store, {255, 30});  // a colour unlike kUntouched in every view
    store->legend.Fill(kUntouched);
    test::Draw(*store, view);
    for (const Case& c : cases)
      EXPECT_EQ(store->legend.Pixel(c.x, c.y) != kUntouched, c.drawn)
          << "view " << int(view) << " at (" << c.x << ", " << c.y << ")";
  }
}

TEST(PaletteViews, RingOutsideTheDiscKeepsTheEarlierView) {
  // Intensity leaves the corners black and Hologram leaves them Grey(64). Every checked point lies
  // at distance 32 or more, outside the disc, so it must keep the earlier view's pixel.
  for (auto [earlier, cornerColour] :
       {std::pair{View::Intensity, kBlack}, {View::Hologram, Grey(64)}})
    for (View view : DiscViews()) {
      auto store = NewStore();
      BuildLegend(store->legendMap);
      test::Draw(*store, earlier);
      const LegendRaster before = store->legend;
      test::Draw(*store, view);
      EXPECT_EQ(store->legend.Pixel(0, 0), cornerColour) << int(earlier) << int(view);
      for (auto [x, y] : {std::pair{0, 32}, {32, 0}, {64, 32}, {32, 64}, {64, 64}, {5, 10}})
        EXPECT_EQ(store->legend.Pixel(x, y), before.Pixel(x, y))
            << int(earlier) << int(view) << " at (" << x << ", " << y << ")";
    }
}

// Legend sample [5][15] is inside the disc but reached by no ring: amplitude 0, phase 0.
TEST(PaletteViews, UnreachedLegendSampleInsideTheDisc) {
  struct Case {
    View view;
    Rgb colour;
  };
  // Each colour is the view's entry for amplitude 0 and phase 0: red for the zero lines, black
  // from the RB palette and from row 0 of the YUV table, and UvPalette's amplitude-free (255, 230,
  // 0).
  const Case cases[] = {{View::ZeroLines, kRed},
                        {View::RbPalette, kBlack},
                        {View::YuvPalette, kBlack},
                        {View::UvPalette, MakeRgb(255, 230, 0)}};
  for (const Case& c : cases) {
    auto store = NewStore();
    BuildLegend(store->legendMap);
    test::Draw(*store, c.view);
    EXPECT_EQ(store->legend.Pixel(5, 15), c.colour) << "view " << int(c.view);
  }
}

TEST(ZeroLineColour, BandsAndGreys) {
  enum Kind { Red, Blue, GreyLevel };
  struct Case {
    std::uint8_t a, p;
    int w;
    Kind kind;
    unsigned level;
  };
  // Red covers phases 0 to w - 1 and 120 to 119 + w, and blue covers 60 to 59 + w and 180 to 179 +
  // w. Everything else is the amplitude's grey (200 gives 157). Bytes 240 to 255 stay grey even at
  // w = 6, whereas the palettes show them as their phase one turn lower.
  const Case cases[] = {
      {200, 0, 5, Red, 0},           {200, 4, 5, Red, 0},           {200, 5, 5, GreyLevel, 157},
      {200, 5, 6, Red, 0},           {200, 6, 6, GreyLevel, 157},   {200, 59, 5, GreyLevel, 157},
      {200, 60, 5, Blue, 0},         {200, 65, 6, Blue, 0},         {200, 66, 5, GreyLevel, 157},
      {200, 119, 5, GreyLevel, 157}, {200, 120, 5, Red, 0},         {200, 125, 6, Red, 0},
      {200, 126, 5, GreyLevel, 157}, {200, 179, 5, GreyLevel, 157}, {200, 180, 5, Blue, 0},
      {200, 185, 6, Blue, 0},        {200, 186, 5, GreyLevel, 157}, {200, 239, 6, GreyLevel, 157},
      {0, 30, 5, GreyLevel, 0},      {181, 30, 5, GreyLevel, 128},  {182, 30, 5, GreyLevel, 130},
      {255, 30, 5, GreyLevel, 255},  {200, 240, 6, GreyLevel, 157}, {200, 250, 6, GreyLevel, 157},
      {200, 255, 6, GreyLevel, 157},
  };
  for (const Case& c : cases) {
    const Rgb want = c.kind == Red ? kRed : c.kind == Blue ? kBlue : Grey(c.level);
    EXPECT_EQ(ZeroLineColour(c.a, c.p, c.w), want)
        << "A=" << int(c.a) << " p=" << int(c.p) << " w=" << c.w;
  }
}

TEST(ZeroLineView, FirstRedBandIsNarrowerInTheFieldThanInTheLegend) {
  auto store = NewStore(0, 0);
  // Phase 5 is grey at w = 5 and red at w = 6. Here the field pixel comes out grey and the legend
  // centre red, so the field draws with the narrower band.
  store->fieldMap[0][0] = {200, 5};
  store->legendMap[32][32] = {200, 5};
  test::Draw(*store, View::ZeroLines);
  EXPECT_EQ(store->field.Pixel(0, 0), Grey(157));
  EXPECT_EQ(store->legend.Pixel(32, 32), kRed);
}

TEST(ZeroLineView, HookRunsBeforeEveryTwentyFifthColumn) {
  struct Case {
    int lastCol;
    std::vector<int> columns;
  };
  // The hook runs before column 0 and every 25th column up to lastCol: lastCol 99 gets calls at 0,
  // 25, 50 and 75, and lastCol 24 only the one at 0.
  const Case cases[] = {
      {255, {0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 250}},
      {99, {0, 25, 50, 75}},
      {25, {0, 25}},
      {24, {0}},
      {0, {0}},
  };
  for (const Case& c : cases) {
    auto store = NewStore(c.lastCol, 3);
    // Phase 30 lies in no band, so each drawn pixel becomes Grey(255) and never stays the marker.
    test::FillField(*store, {255, 30});
    store->field.Fill(kUntouched);
    // The column about to be drawn is the first one whose top pixel is still untouched.
    std::vector<int> seen;
    // The same store is passed twice with empty settings, and the hook is called with no
    // arguments.
    DrawView(View::ZeroLines, *store, *store, {}, [&] {
      int x = 0;
      while (x < kFieldSize && store->field.Pixel(x, 0) != kUntouched) ++x;
      seen.push_back(x);
    });
    EXPECT_EQ(seen, c.columns) << "lastCol=" << c.lastCol;
  }
}

}  // namespace
}  // namespace orvanel
