// The Phase box's wrap rule and Apply: the byte arithmetic of the turn and the redraw.

#include <gtest/gtest.h>

#include "model/Legend.h"
#include "render/Views.h"
#include "support/Viewer.h"

namespace orvanel::test {
namespace {

// Types text into the box, then presses Apply.
void Apply(Viewer& v, const std::string& boxText) {
  v.SetPhaseBoxText(boxText);
  v.ApplyPhaseOffset();
}

TEST(PhaseBox, TypedTextStaysUntilTheTypingEndsThenWrapsIntoOneTurn) {
  const std::pair<const char*, const char*> cases[] = {
      {"300", "60"},
      {"240", "0"},
      {"-1", "239"},
      {"-10", "230"},
      {"-250", "230"},
      {"+7", "7"},
      {"239", "239"},
      {"0", "0"},
      {"99999999999999999999999", "159"},  // past any integer type
      {"-11111111111111111111", "169"},
      {"", "0"},
      {"-", "0"},
      {"1.5", "0"},
  };
  for (const auto& [typed, shown] : cases) {
    auto v = std::make_unique<Viewer>();
    v->SetPhaseUnit(PhaseUnit::kSteps);  // the box in whole steps
    v->SetPhaseBoxText("5");
    v->SetPhaseBoxText(typed);
    EXPECT_EQ(v->PhaseBoxText(), typed);
    v->EndPhaseTyping();
    EXPECT_EQ(v->PhaseBoxText(), shown) << "typed '" << typed << "'";
  }
}

TEST(PhaseBox, AnArrowEndsTheTypingThenStepsAroundTheTurn) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"239", 1, "0"}, {"0", -1, "239"}, {"-5", 1, "236"}, {"250", -1, "9"}, {"", 1, "1"},
  };
  for (const auto& [typed, steps, shown] : cases) {
    auto v = std::make_unique<Viewer>();
    v->SetPhaseUnit(PhaseUnit::kSteps);  // the box in whole steps
    v->SetPhaseBoxText(typed);
    v->StepPhase(steps);
    EXPECT_EQ(v->PhaseBoxText(), shown) << "typed '" << typed << "', " << steps;
  }
}

TEST(PhaseBox, SettingTheValueClampsThenWraps) {
  struct Case {
    std::string start;
    int set;
    std::vector<std::string> textsSeen;
  };
  const Case cases[] = {
      {"0", 1000, {"249", "0"}},  {"0", -1000, {"-10", "239"}},
      {"239", 240, {"240", "0"}},  // the up arrow at 239
      {"0", -1, {"-1", "239"}},    // the down arrow at 0
      {"0", 120, {"120"}},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    auto v = std::make_unique<Viewer>(&host);
    v->SetPhaseUnit(PhaseUnit::kSteps);  // the box in whole steps
    v->SetPhaseBoxText(c.start);
    std::vector<std::string> seen;
    host.onStateChanged = [&] { seen.push_back(v->PhaseBoxText()); };
    v->SetPhaseBoxValue(c.set);
    EXPECT_EQ(seen, c.textsSeen) << "from " << c.start << " set " << c.set;
  }
}

TEST(Apply, TurnsAPhaseByTheChangeOfOffsetModuloOneTurn) {
  struct Case {
    int phase;
    std::vector<std::string> boxTexts;
    int want;
    int wantOffset;
  };
  const Case cases[] = {
      {239, {"1"}, 0, 1},
      {0, {"-1"}, 239, 239},
      {250, {"0"}, 10, 0},  // a byte past one turn comes back even with no change
      {100, {"60", "0"}, 100, 0},
      {100, {"60", "60"}, 160, 60},
      {100, {"60", ""}, 100, 0},  // an empty box counts as 0
      {100, {"-10"}, 90, 230},    // a typed number applies as the box shows it, wrapped
      {100, {"60", "300"}, 160, 60},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const std::string path = WriteApm(dir, "one.apm", 1, 1, [&](int, int) {
      return ApSample{200, std::uint8_t(c.phase)};
    });
    auto v = std::make_unique<Viewer>();
    v->SetPhaseUnit(PhaseUnit::kSteps);  // the box in whole steps
    ASSERT_TRUE(v->Start(path));
    for (const std::string& text : c.boxTexts) Apply(*v, text);
    EXPECT_EQ(v->Store().fieldMap[0][0], (ApSample{200, std::uint8_t(c.want)}))
        << "phase " << c.phase << ", " << c.boxTexts.size() << " applies";
    EXPECT_EQ(v->Store().phaseOffset, c.wantOffset);
  }
}

TEST(Apply, TurnsTheWholeLegendAndOnlyTheVisibleField) {
  ScratchDir dir;
  auto v = std::make_unique<Viewer>();
  v->SetPhaseUnit(PhaseUnit::kSteps);  // the box in whole steps
  LegendGrid built;
  BuildLegend(built);

  // Before any load the extent is the single sample [0][0].
  Apply(*v, "60");
  EXPECT_EQ(v->Store().fieldMap[0][0].phase, 60);
  EXPECT_EQ(v->Store().fieldMap[1][0].phase, 0);
  EXPECT_EQ(v->Store().fieldMap[0][1].phase, 0);
  for (int x = 0; x < kLegendSize; ++x)
    for (int y = 0; y < kLegendSize; ++y) {
      const ApSample want{built[x][y].amplitude, std::uint8_t((built[x][y].phase + 60) % 240)};
      ASSERT_EQ(v->Store().legendMap[x][y], want) << x << ", " << y;
    }

  // A 2 x 2 map after a 3 x 3 one: the samples outside the new extent keep their phase.
  ASSERT_TRUE(v->OpenField(Picks(WriteApm(dir, "big.apm", 3, 3, [](int, int) {
    return ApSample{90, 50};
  }))));
  ASSERT_TRUE(v->OpenField(Picks(WriteApm(dir, "small.apm", 2, 2, [](int, int) {
    return ApSample{90, 20};
  }))));
  // Each new field came in turned by the offset in effect; the same box turns nothing more.
  EXPECT_EQ(v->Store().fieldMap[1][1], (ApSample{90, 80}));
  Apply(*v, "60");
  EXPECT_EQ(v->Store().fieldMap[1][1], (ApSample{90, 80}));
  Apply(*v, "70");
  EXPECT_EQ(v->Store().fieldMap[1][1], (ApSample{90, 90}));
  EXPECT_EQ(v->Store().fieldMap[2][2], (ApSample{0, 110}));
  EXPECT_EQ(v->Store().fieldMap[0][2], (ApSample{0, 110}));
}

// Field, legend and box agree whatever the order of loads and applies: the readout of a field
// sample equals the readout of the legend sample that had the same phase as built.
TEST(Apply, AFieldLoadedAfterAnApplyAgreesWithTheLegend) {
  ScratchDir dir;
  RecordingHost host;
  auto v = std::make_unique<Viewer>(&host);
  v->SetPhaseUnit(PhaseUnit::kSteps);  // the box in whole steps
  LegendGrid built;
  BuildLegend(built);
  // Legend sample [33][32] is built with phase 72; the field's one sample has the same phase.
  ASSERT_EQ(built[33][32].phase, 72);
  const std::string map = WriteApm(dir, "f.apm", 1, 1, [](int, int) { return ApSample{255, 72}; });
  const auto agree = [&](const char* step) {
    SCOPED_TRACE(step);
    v->PointerOverField(0, 0);
    const std::string field = v->PhaseReadout();
    v->PointerOverLegend(33, 32);
    EXPECT_EQ(field, v->PhaseReadout());
    EXPECT_EQ(v->Store().fieldMap[0][0].phase, v->Store().legendMap[33][32].phase);
    EXPECT_EQ(v->Store().phaseOffset, v->PhaseBoxValue());
  };
  for (const std::string reader : {"map", "tables"}) {
    SCOPED_TRACE(reader);
    ASSERT_TRUE(v->OpenField(Picks(map)));
    agree("load");
    Apply(*v, "60");
    agree("apply 60");
    if (reader == "map") {
      ASSERT_TRUE(v->OpenField(Picks(map)));
    } else {
      WriteText(dir.File("t.re"), "-0.30901699437494745\n");  // cos(72 pi / 120)
      WriteText(dir.File("t.im"), "0.95105651629515353\n");   // sin(72 pi / 120)
      ASSERT_TRUE(v->OpenTables(Picks(dir.File("t.re"))));
    }
    agree("load after apply");
    Apply(*v, "0");
    agree("apply 0");
    EXPECT_EQ(v->Store().fieldMap[0][0].phase, 72);
  }
}

class ApplyRedraw : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = WriteApm(dir, "f.apm", 30, 20, VariedSample);
    v->SetPhaseUnit(PhaseUnit::kSteps);
    ASSERT_TRUE(v->Start(path));
  }
  ScratchDir dir;
  RecordingHost host;
  std::unique_ptr<Viewer> v = std::make_unique<Viewer>(&host);
};

TEST_F(ApplyRedraw, TheSameValueTwiceTurnsNothingButRedraws) {
  v->CheckView(View::RbPalette);
  Apply(*v, "60");
  const FieldGrid field = v->Store().fieldMap;
  host.Reset();
  v->ApplyPhaseOffset();
  EXPECT_TRUE(v->Store().fieldMap == field);
  EXPECT_EQ(host.Shown(PictureControl::Field), 1);
}

// Every view that is not animated shows the turned field at once, drawn once.
TEST_F(ApplyRedraw, EveryStillViewShowsTheTurnedField) {
  for (const ViewEntry& entry : Views()) {
    if (entry.animated) continue;
    SCOPED_TRACE(entry.name);
    v->CheckView(entry.view);
    const FieldGrid before = v->Store().fieldMap;
    host.Reset();
    Apply(*v, v->PhaseBoxValue() == 60 ? "100" : "60");
    ASSERT_FALSE(v->Store().fieldMap == before);
    EXPECT_EQ(host.Shown(PictureControl::Field), 1);
    EXPECT_EQ(host.Shown(PictureControl::Legend), 1);
    const auto want = DrawnCopy(*v, entry.view);
    EXPECT_TRUE(SameRaster(v->FieldPicture(), want->field));
    EXPECT_TRUE(SameRaster(v->LegendPicture(), want->legend));
  }
}

TEST_F(ApplyRedraw, InTheDynamicViewDrawsIntensityThenOneFrameAndStops) {
  v->CheckView(View::Dynamic);
  ASSERT_TRUE(v->Animating());
  host.Reset();
  Apply(*v, "45");

  EXPECT_TRUE(v->IsViewChecked(View::Dynamic));
  EXPECT_FALSE(v->Animating());
  EXPECT_EQ(v->Store().animStep, 1);
  EXPECT_EQ(host.Shown(PictureControl::Field), 2);
  // On screen: the intensity of the turned field; in the raster: one frame over it.
  auto want = DrawnCopy(*v, View::Intensity);
  EXPECT_TRUE(SameRaster(v->FieldPicture(), want->field));
  DrawView(View::Dynamic, v->Store(), *want, v->Settings());
  EXPECT_TRUE(SameRaster(v->Rasters().field, want->field));
}

TEST(Apply, WithOnlyReSquaredCheckedRedrawsTheIntensityWithTheNewPhases) {
  ScratchDir dir;
  RecordingHost host;
  auto v = std::make_unique<Viewer>(&host);
  v->SetPhaseUnit(PhaseUnit::kSteps);  // the box in whole steps
  ASSERT_TRUE(v->Start(WriteApm(dir, "one.apm", 1, 1, [](int, int) { return ApSample{255, 0}; })));
  v->SetIm2(false);
  ASSERT_EQ(v->FieldPicture().Pixel(0, 0), Grey(255));
  Apply(*v, "60");  // a quarter turn: the real part is gone
  EXPECT_TRUE(v->IsViewChecked(View::Intensity));
  EXPECT_EQ(v->FieldPicture().Pixel(0, 0), Grey(0));
}

}  // namespace
}  // namespace orvanel::test
