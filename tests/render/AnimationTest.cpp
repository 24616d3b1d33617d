/*
 * Checks the dynamic view's animation frames. With animStep s, samples whose phase byte lies in
 * band (s + 1) mod 30 (eight phase steps to a band) turn red, and band s turns to the grey of its
 * amplitude. All other pixels keep what they held, and phases 240 to 255 are never painted.
 * Rasters start filled with kUntouched so that unpainted pixels can be told apart.
 */
#include <gtest/gtest.h>

#include "render/Views.h"
#include "support/Stores.h"

namespace orvanel {
namespace {

using test::NewStore;

constexpr Rgb kUntouched = MakeRgb(1, 254, 77);

// Column c of the field holds phase 8c: one column per band, then bands 30 and 31.
std::unique_ptr<test::Scene> OneColumnPerBand() {
  // The store covers columns 0 to 31 and rows 0 and 1. Row 1 adds 7 to the phase, and both rows
  // still stay in band c, since 8c + 7 is below 8(c + 1).
  auto store = NewStore(31, 1);
  for (int c = 0; c < 32; ++c)
    for (int y = 0; y < 2; ++y)
      store->fieldMap[c][y] = {255, static_cast<std::uint8_t>(8 * c + y * 7)};
  store->field.Fill(kUntouched);
  store->legend.Fill(kUntouched);
  return store;
}

TEST(AnimationFrame, PaintsTheNextBandRedAndTheCurrentBandGrey) {
  struct Case {
    std::uint8_t animStep;
    int redBand, greyBand;
  };
  // The caller advances animStep before painting: from 0 it paints with 1, from 29 with 0.
  const Case cases[] = {{1, 2, 1}, {0, 1, 0}, {29, 0, 29}, {28, 29, 28}};
  for (const Case& c : cases) {
    auto store = OneColumnPerBand();
    store->animStep = c.animStep;
    test::Draw(*store, View::Dynamic, test::AnimationFrame(store->animStep));
    for (int band = 0; band < 32; ++band)
      for (int y = 0; y < 2; ++y) {
        // Every sample has amplitude 255, whose grey level is 255.
        const Rgb want = band == c.redBand ? kRed : band == c.greyBand ? Grey(255) : kUntouched;
        EXPECT_EQ(store->field.Pixel(band, y), want)
            << "animStep " << int(c.animStep) << " band " << band;
      }
  }
}

TEST(AnimationFrame, GreyLevels) {
  const std::pair<std::uint8_t, unsigned> cases[] = {{255, 255}, {182, 130}, {181, 128}, {0, 0}};
  for (auto [a, level] : cases) {
    EXPECT_EQ(IntensityLevel(a), level) << "A=" << int(a);
    auto store = NewStore(0, 0);
    // Phase 3 is in band 0, the grey band for animStep 0, so both the field sample and the legend
    // centre show IntensityLevel(a).
    store->fieldMap[0][0] = {a, 3};
    store->legendMap[32][32] = {a, 3};
    store->animStep = 0;
    test::Draw(*store, View::Dynamic, test::AnimationFrame(store->animStep));
    EXPECT_EQ(store->field.Pixel(0, 0), Grey(level)) << "A=" << int(a);
    EXPECT_EQ(store->legend.Pixel(32, 32), Grey(level)) << "A=" << int(a);
  }
}

// A full sweep: every phase below 240 ends grey but the last red band; 240..255 never change.
TEST(AnimationFrame, ThirtyFramesCoverEveryPhaseOfOneTurn) {
  auto store = NewStore(0, 255);
  for (int y = 0; y < kFieldSize; ++y) store->fieldMap[0][y] = {182, static_cast<std::uint8_t>(y)};
  store->field.Fill(kUntouched);
  // Starting at 11, thirty advances bring animStep back to 11. The last frame therefore paints
  // band 12 (phases 96 to 103) red, and every other band below 240 was greyed on an earlier frame;
  // amplitude 182 gives Grey(130).
  store->animStep = 11;
  for (int frame = 0; frame < 30; ++frame) {
    store->animStep = static_cast<std::uint8_t>((store->animStep + 1) % 30);
    test::Draw(*store, View::Dynamic, test::AnimationFrame(store->animStep));
  }
  const int redBand = (store->animStep + 1) % 30;
  for (int p = 0; p < kFieldSize; ++p) {
    const Rgb want = p >= 240 ? kUntouched : p / 8 == redBand ? kRed : Grey(130);
    EXPECT_EQ(store->field.Pixel(0, p), want) << "p=" << p;
  }
}

// The animation disc has radius 31.8: (x - 32)^2 + (y - 32)^2 at most 1011.
TEST(AnimationFrame, LegendDisc) {
  struct Case {
    int x, y;
    bool painted;
  };
  const Case cases[] = {{1, 25, true},   // 1010
                        {10, 9, false},  // 1013
                        {1, 32, true},   {32, 1, true}, {0, 32, false},
                        {64, 32, false}, {0, 0, false}};
  auto store = OneColumnPerBand();
  test::FillLegend(*store, {255, 16});
  // animStep 1 paints band 2 red, and phase 16 lies in band 2, so every legend sample inside the
  // disc turns red.
  store->animStep = 1;
  test::Draw(*store, View::Dynamic, test::AnimationFrame(store->animStep));
  for (const Case& c : cases)
    EXPECT_EQ(store->legend.Pixel(c.x, c.y) == kRed, c.painted) << "(" << c.x << ", " << c.y << ")";
}

}  // namespace
}  // namespace orvanel
