// Start-up, the radio-button rule, the redraw after a load and the dynamic-phase view, as the
// window sees them through the viewer.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "formats/map/MapFile.h"
#include "model/Legend.h"
#include "render/Views.h"
#include "support/Outcome.h"
#include "support/Stores.h"
#include "support/Viewer.h"

namespace orvanel::test {
namespace {

// The fixture's map is 62 samples wide and 7 high; its width decides how often the zero-line view
// repaints in the radio-button test.
constexpr int kMapWidth = 62;  // zero-line repaints at columns 0, 25 and 50
constexpr int kMapHeight = 7;

// Collects every registered view in table order, so the parameterised suite below covers a view as
// soon as it is added to Views().
std::vector<View> AllViews() {
  std::vector<View> views;
  for (const ViewEntry& entry : Views()) views.push_back(entry.view);
  return views;
}

// A view's name as a test's name, which holds letters, digits and underscores only.
std::string NameOf(const ::testing::TestParamInfo<View>& info) {
  std::string name(ViewName(info.param));
  // The cast keeps std::isalnum from seeing a negative char, which is undefined behaviour; a name
  // such as "a b" becomes "a_b".
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Before each test, starts a viewer on a 62 by 7 map of VariedSample, so every view draws a
// picture of its own; tests then act on v and read host.
class LoadedViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    mapPath = WriteApm(dir, "field.apm", kMapWidth, kMapHeight, VariedSample);
    ASSERT_TRUE(v->Start(mapPath));
    // Cleared after Start so that the counts a test checks leave out the start-up drawing.
    host.Reset();
  }

  ::testing::AssertionResult ShowsView(View view) {
    // The reference is a copy drawn in the asked view; the result names whichever of the two
    // pictures differs first.
    const auto want = DrawnCopy(*v, view);
    auto main = SameRaster(v->FieldPicture(), want->field);
    if (!main) return main << " (field picture)";
    auto legend = SameRaster(v->LegendPicture(), want->legend);
    if (!legend) return legend << " (legend picture)";
    return ::testing::AssertionSuccess();
  }

  ScratchDir dir;
  RecordingHost host;
  // Declared after host, so it is built after host and destroyed before it, and never outlives the
  // host it reports to.
  std::unique_ptr<Viewer> v = std::make_unique<Viewer>(&host);
  std::string mapPath;
};

TEST(ViewerStart, OpensWithTheWindowsInitialStateAndNoPicture) {
  RecordingHost host;
  auto v = std::make_unique<Viewer>(&host);
  // No map is given, yet Start succeeds; the checks below pin the state the window opens in.
  EXPECT_TRUE(v->Start(std::nullopt));

  EXPECT_TRUE(v->IsViewChecked(View::Intensity));
  EXPECT_TRUE(v->Re2());
  EXPECT_TRUE(v->Im2());
  EXPECT_FALSE(v->MathcadMode());
  EXPECT_EQ(v->HolX(), 0);
  EXPECT_EQ(v->HolY(), 20);
  EXPECT_EQ(v->PhaseBoxText(), "0");
  EXPECT_FALSE(v->Animating());
  EXPECT_EQ(v->Caption(), " Orvanel");
  EXPECT_EQ(v->AmplitudeReadout(), "out of zone");
  EXPECT_EQ(v->PhaseReadout(), "out of zone");
  // The rasters are filled white, yet neither picture control is shown and the host is told of
  // nothing.
  FieldRaster whiteMain;
  whiteMain.Fill(kWhite);
  LegendRaster whiteLegend;
  whiteLegend.Fill(kWhite);
  EXPECT_TRUE(SameRaster(v->Rasters().field, whiteMain));
  EXPECT_TRUE(SameRaster(v->Rasters().legend, whiteLegend));
  EXPECT_FALSE(v->FieldPictureShown());
  EXPECT_FALSE(v->LegendPictureShown());
  EXPECT_TRUE(host.shown.empty());
  EXPECT_FALSE(v->Store().mapLoaded);
  // The legend is built before the window exists.
  EXPECT_EQ(v->Store().legendMap[32][32], (ApSample{7, 239}));
  EXPECT_EQ(v->Store().legendMap[64][32], (ApSample{255, 60}));
}

TEST_F(LoadedViewer, FormCreateWithAMapShowsItsIntensityView) {
  EXPECT_EQ(v->Caption(), "Orvanel " + mapPath);
  EXPECT_TRUE(v->Store().mapLoaded);
  EXPECT_TRUE(v->IsViewChecked(View::Intensity));
  // The reference: the same map loaded into a fresh store and drawn by the intensity view.
  auto want = std::make_unique<Scene>();
  // Built first, as the viewer builds it at start, so that the reference legend raster compares
  // equal.
  BuildLegend(want->legendMap);
  std::string error;
  ASSERT_TRUE(Done(LoadMapInto(*want, mapPath), &error)) << error;
  // IntensityBoxes(true, true) matches Re2 and Im2, both checked when the window opens.
  Draw(*want, View::Intensity, IntensityBoxes(true, true));
  EXPECT_TRUE(SameRaster(v->FieldPicture(), want->field));
  EXPECT_TRUE(SameRaster(v->LegendPicture(), want->legend));
}

TEST(ViewerStart, FormCreateWithARefusedMapReportsItAndChangesNothing) {
  ScratchDir dir;
  const std::string shortMap = dir.File("short.apm");
  // The header asks for 10 by 10 samples, that is 200 bytes after it, but only 3 follow.
  WriteFileBytes(shortMap, {10, 0, 10, 0, 1, 2, 3});
  // A short file and a missing one must be refused alike: one error, and the window left as a
  // fresh Start without a map leaves it.
  for (const std::string& path : {shortMap, dir.File("missing.apm")}) {
    SCOPED_TRACE(path);
    RecordingHost host;
    auto v = std::make_unique<Viewer>(&host);
    EXPECT_FALSE(v->Start(path));
    ASSERT_EQ(host.errors.size(), 1u);
    // The error must name the path, so the user sees which file was refused.
    EXPECT_NE(host.errors[0].find(path), std::string::npos) << host.errors[0];
    EXPECT_EQ(v->Caption(), " Orvanel");
    EXPECT_FALSE(v->Store().mapLoaded);
    EXPECT_EQ(v->Store().lastCol, 0);
    EXPECT_EQ(v->Store().lastRow, 0);
    EXPECT_FALSE(v->FieldPictureShown());
    EXPECT_TRUE(host.shown.empty());
  }
}

TEST(ViewerStart, FileOpenInAnEmptyWindowEnablesTheFieldReadout) {
  ScratchDir dir;
  auto v = std::make_unique<Viewer>();
  // A viewer with no host: the readout still works once a one-sample map of full amplitude is in.
  ASSERT_TRUE(v->OpenField(Picks(WriteApm(dir, "one.apm", 1, 1, [](int, int) {
    return ApSample{255, 0};
  }))));
  EXPECT_TRUE(v->Store().mapLoaded);
  v->PointerOverField(0, 0);
  // Amplitude 255 at the one sample, (0, 0), reads as 100%.
  EXPECT_EQ(v->AmplitudeReadout(), "100%");
}

// ---------------------------------------------------------------------------------------------
// The radio-button rule

class EveryView : public LoadedViewer, public ::testing::WithParamInterface<View> {};

TEST_P(EveryView, CheckingRunsTheHandlerOnceAndCheckingAgainRunsNothing) {
  const View view = GetParam();
  // Intensity is checked at start, so this first call is already a repeated check.
  if (view == View::Intensity) {
    // Checked from the start: setting it runs nothing.
    v->CheckView(view);
    EXPECT_TRUE(host.shown.empty());
    return;
  }
  v->CheckView(view);
  EXPECT_TRUE(v->IsViewChecked(view));
  // An animated view only starts the timer here; nothing is shown until a tick comes.
  if (ViewOf(view).animated) {
    EXPECT_TRUE(v->Animating());
    EXPECT_TRUE(host.shown.empty()) << "the first frame comes with the first tick";
  } else {
    EXPECT_FALSE(v->Animating());
    EXPECT_EQ(host.Shown(PictureControl::Field), 1);
    EXPECT_EQ(host.Shown(PictureControl::Legend), 1);
    EXPECT_TRUE(ShowsView(view));
  }
  // Only the zero-line view asks for repaints, three of them at this map's width.
  EXPECT_EQ(host.repaints, view == View::ZeroLines ? 3 : 0);

  // Checking the same view again must neither draw nor start or stop the timer.
  host.Reset();
  const bool timer = v->Animating();
  v->CheckView(view);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(v->Animating(), timer);
}

TEST_P(EveryView, FileOpenRedrawsTheNewFieldInTheCheckedView) {
  const View view = GetParam();
  v->CheckView(view);
  // So that the load has a timer to restart.
  if (ViewOf(view).animated) v->StepAndStopAnimation();
  // An animated view keeps this picture through the load until its next frame.
  const FieldRaster before = v->FieldPicture();
  // 40 by 30 samples, so the last column and row are 39 and 29; amplitude 200 - 3c stays within
  // 83..200, and the phase wraps at kPhaseSteps.
  const std::string next = WriteApm(dir, "next.apm", 40, 30, [](int c, int r) {
    return ApSample{std::uint8_t(200 - 3 * c), std::uint8_t((5 * r + 7 * c) % kPhaseSteps)};
  });
  host.Reset();

  ASSERT_TRUE(v->OpenField(Picks(next)));
  EXPECT_EQ(v->Caption(), "Orvanel " + next);
  EXPECT_TRUE(v->Store().mapLoaded);
  EXPECT_EQ(v->Store().lastCol, 39);
  EXPECT_EQ(v->Store().lastRow, 29);
  // The load keeps whichever view was checked.
  EXPECT_TRUE(v->IsViewChecked(view));
  if (ViewOf(view).animated) {
    EXPECT_TRUE(v->Animating());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(SameRaster(v->FieldPicture(), before));
  } else {
    EXPECT_FALSE(v->Animating());
    EXPECT_EQ(host.Shown(PictureControl::Field), 1);
    EXPECT_TRUE(ShowsView(view));
  }
}

// One instance per view, each named by NameOf.
INSTANTIATE_TEST_SUITE_P(Views, EveryView, ::testing::ValuesIn(AllViews()), NameOf);

TEST_F(LoadedViewer, ReOrImBoxDrawsIntensityOnceFromItsOwnViewAndTwiceFromAnother) {
  v->SetIm2(false);
  // In the intensity view the box handler draws once.
  EXPECT_EQ(host.Shown(PictureControl::Field), 1);

  v->CheckView(View::RbPalette);
  host.Reset();
  // From another view the box first checks Intensity, which draws, and then draws again itself:
  // two showings.
  v->SetRe2(false);
  EXPECT_TRUE(v->IsViewChecked(View::Intensity));
  EXPECT_EQ(host.Shown(PictureControl::Field), 2);
  const auto want = DrawnCopy(*v, View::Intensity);
  EXPECT_TRUE(SameRaster(v->FieldPicture(), want->field));
}

TEST_F(LoadedViewer, UpdateInAPaletteViewChecksHologramAndShowsIt) {
  v->CheckView(View::UvPalette);
  v->SetHolX(7);
  v->SetHolY(-3);
  host.Reset();
  // From a palette view Update switches to Hologram and draws with HolX 7 and HolY -3.
  v->UpdateHologram();
  EXPECT_TRUE(v->IsViewChecked(View::Hologram));
  EXPECT_EQ(host.Shown(PictureControl::Field), 2);  // inside the setter, then itself
  EXPECT_TRUE(ShowsView(View::Hologram));

  v->SetHolX(99);  // spin boxes keep to -50..50
  EXPECT_EQ(v->HolX(), 50);
}

// ---------------------------------------------------------------------------------------------
// File, Open that changes nothing

TEST_F(LoadedViewer, CancelledOrRefusedOpenKeepsEverything) {
  v->CheckView(View::Dynamic);
  // One tick leaves the raster holding a frame the picture does not show yet, so a refused open
  // that touched either of them would show up.
  v->AnimationTick();
  const auto store = std::make_unique<FieldStore>(v->Store());
  const FieldRaster raster = v->Rasters().field;
  const FieldRaster picture = v->FieldPicture();
  const std::string caption = v->Caption();

  const std::string shortMap = dir.File("short.apm");
  // The header asks for 3 by 3 samples, 18 bytes after it, but only 2 follow.
  WriteFileBytes(shortMap, {3, 0, 3, 0, 9, 9});
  const std::string emptyMap = dir.File("empty.apm");
  // Width 0 and height 5 give no samples at all, which is refused too.
  WriteFileBytes(emptyMap, {0, 0, 5, 0});
  const std::string missing = dir.File("missing.apm");
  for (const std::optional<std::string>& picked :
       {std::optional<std::string>(), std::optional(shortMap), std::optional(emptyMap),
        std::optional(missing)}) {
    SCOPED_TRACE(picked.value_or("cancelled"));
    host.Reset();
    EXPECT_FALSE(v->OpenField([&] { return picked; }));
    // Cancelling reports nothing; each refused file reports one error.
    EXPECT_EQ(host.errors.size(), picked ? 1u : 0u);
    // The guard keeps a missing error from reading past the vector; the count check above already
    // fails it.
    if (picked && !host.errors.empty()) {
      EXPECT_NE(host.errors[0].find(*picked), std::string::npos) << host.errors[0];
    }
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(v->Caption(), caption);
    EXPECT_TRUE(v->Store().mapLoaded);
    EXPECT_TRUE(v->Animating());
    EXPECT_EQ(v->Store().lastCol, store->lastCol);
    EXPECT_EQ(v->Store().lastRow, store->lastRow);
    EXPECT_TRUE(v->Store().fieldMap == store->fieldMap);
    EXPECT_TRUE(SameRaster(v->Rasters().field, raster));
    EXPECT_TRUE(SameRaster(v->FieldPicture(), picture));
  }
}

// ---------------------------------------------------------------------------------------------
// Dynamic phase

TEST_F(LoadedViewer, EachTickShowsWhatThePreviousTickPainted) {
  v->CheckView(View::Dynamic);
  // Checking Dynamic leaves the intensity drawing in the raster; the first tick shows that
  // drawing, then paints its own frame.
  const FieldRaster intensity = v->Rasters().field;
  const LegendRaster legend = v->Rasters().legend;

  v->AnimationTick();
  EXPECT_TRUE(SameRaster(v->FieldPicture(), intensity));
  EXPECT_TRUE(SameRaster(v->LegendPicture(), legend));
  const FieldRaster firstFrame = v->Rasters().field;
  // A frame equal to the intensity drawing would let the next check pass without proving anything.
  ASSERT_FALSE(firstFrame == intensity) << "the frame painted nothing";

  v->AnimationTick();
  EXPECT_TRUE(SameRaster(v->FieldPicture(), firstFrame));
  EXPECT_EQ(v->Store().animStep, 2);
}

TEST(ViewerDynamic, StepAfter29IsZeroAndPaintsBandOneRedBandZeroGrey) {
  ScratchDir dir;
  // Phases 0, 8 and 16 lie in the bands 0, 1 and 2.
  const std::string path = WriteApm(dir, "bands.apm", 3, 1, [](int c, int) {
    return ApSample{255, std::uint8_t(8 * c)};
  });
  auto v = std::make_unique<Viewer>();
  ASSERT_TRUE(v->Start(path));
  v->CheckView(View::Dynamic);
  // Ticks 1 to 29 take the step from 0 to 29.
  for (int tick = 0; tick < 29; ++tick) v->AnimationTick();
  ASSERT_EQ(v->Store().animStep, 29);
  // Band 2 is not painted at the step that follows, so its colour must carry over.
  const Rgb band2 = v->Rasters().field.Pixel(2, 0);

  // The thirtieth tick wraps the step back to 0.
  v->AnimationTick();
  EXPECT_EQ(v->Store().animStep, 0);
  // At step 0, band 0 is grey at its amplitude and band 1 is red.
  EXPECT_EQ(v->Rasters().field.Pixel(0, 0), Grey(255));
  EXPECT_EQ(v->Rasters().field.Pixel(1, 0), kRed);
  EXPECT_EQ(v->Rasters().field.Pixel(2, 0), band2);
}

TEST_F(LoadedViewer, MoveAndStopStepFollowTheRunningState) {
  // Each case sets up a state, presses Move or Stop/Step, and names the timer state that must
  // follow.
  struct Case {
    const char* what;
    std::function<void(Viewer&)> before;
    std::function<void(Viewer&)> press;
    bool timerAfter;
  };
  const auto play = [](Viewer& x) { x.PlayAnimation(); };
  const auto stop = [](Viewer& x) { x.StepAndStopAnimation(); };
  const Case cases[] = {
      {"Move from another view starts it", [](Viewer& x) { x.CheckView(View::RbPalette); }, play,
       true},
      {"Move while running keeps it running", [](Viewer& x) { x.CheckView(View::Dynamic); }, play,
       true},
      {"Move while stopped stays stopped",
       [](Viewer& x) {
         x.CheckView(View::Dynamic);
         x.StepAndStopAnimation();
       },
       play, false},
      {"Stop/Step while running stops", [](Viewer& x) { x.CheckView(View::Dynamic); }, stop, false},
      {"Stop/Step while stopped stays stopped",
       [](Viewer& x) {
         x.CheckView(View::Dynamic);
         x.StepAndStopAnimation();
       },
       stop, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before(*v);
    // Read after the setup, which may itself have drawn a frame.
    const int step = v->Store().animStep;
    host.Reset();
    c.press(*v);
    EXPECT_TRUE(v->IsViewChecked(View::Dynamic));
    EXPECT_EQ(v->Animating(), c.timerAfter);
    // Each press draws exactly one frame; from step 29 it wraps to 0.
    EXPECT_EQ(v->Store().animStep, (step + 1) % 30) << "exactly one frame";
    EXPECT_EQ(host.Shown(PictureControl::Field), 1);
    // Back to Intensity, which stops the timer, so the next case starts from a view that is not
    // dynamic.
    v->CheckView(View::Intensity);
  }
}

TEST_F(LoadedViewer, EveryOtherViewStopsTheAnimation) {
  // Update and a Re2 toggle leave the dynamic view too, besides checking any view that is not
  // animated.
  std::vector<std::pair<std::string, std::function<void(Viewer&)>>> leaves = {
      {"Update", [](Viewer& x) { x.UpdateHologram(); }},
      {"Re2 box", [](Viewer& x) { x.SetRe2(!x.Re2()); }},
  };
  for (const ViewEntry& entry : Views())
    if (!entry.animated)
      leaves.push_back({std::string(entry.name), [&entry](Viewer& x) { x.CheckView(entry.view); }});
  for (const auto& [name, leave] : leaves) {
    SCOPED_TRACE(name);
    v->CheckView(View::Dynamic);
    // Each round re-enters Dynamic, which the previous leave had left.
    ASSERT_TRUE(v->Animating());
    const int step = v->Store().animStep;
    leave(*v);
    EXPECT_FALSE(v->Animating());
    EXPECT_FALSE(v->IsViewChecked(View::Dynamic));
    // Leaving stops the timer without drawing another frame.
    EXPECT_EQ(v->Store().animStep, step);
  }
}

}  // namespace
}  // namespace orvanel::test
