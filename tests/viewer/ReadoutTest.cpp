// The pointer readout: the two boxes and the marker on the legend.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/Viewer.h"

namespace orvanel::test {
namespace {

constexpr const char* kUndefined = "undefined";

// One row of samples; the pointer visits column i.
// In the legacy steps: the readout as it always was, in sixtieths of pi.
class Readout : public ::testing::Test {
 protected:
  void SetUp() override { v->SetPhaseUnit(PhaseUnit::kSteps); }
  void Load(const std::vector<ApSample>& row) {
    const std::string path = WriteApm(dir, "row.apm", int(row.size()), 1,
                                      [&](int c, int) { return row[std::size_t(c)]; });
    ASSERT_TRUE(v->Start(path));
    host.Reset();
  }
  ScratchDir dir;
  RecordingHost host;
  std::unique_ptr<Viewer> v = std::make_unique<Viewer>(&host);
};

TEST_F(Readout, PointerOverTheFieldBeforeALoadChangesNothing) {
  v->PointerOverField(10, 10);
  EXPECT_EQ(v->AmplitudeReadout(), "out of zone");
  EXPECT_EQ(v->PhaseReadout(), "out of zone");
  EXPECT_TRUE(host.shown.empty());
  EXPECT_FALSE(v->LegendPictureShown());
  EXPECT_EQ(v->Store().markerX, 0);
}

TEST_F(Readout, AmplitudeInPercentAndPhaseInSixtiethsOfPi) {
  struct Case {
    ApSample sample;
    const char* amplitude;
    const char* phase;
  };
  const Case cases[] = {
      {{0, 0}, "0", kUndefined},        {{2, 100}, "0", kUndefined},
      {{3, 1}, "1%", "0/60 Pi"},        {{128, 3}, "50%", "2/60 Pi"},
      {{255, 5}, "100%", "2/60 Pi"},    {{200, 7}, "78%", "4/60 Pi"},
      {{255, 239}, "100%", "0/60 Pi"},  // a full turn, not 120/60
      {{254, 120}, "100%", "60/60 Pi"}, {{200, 238}, "78%", "119/60 Pi"},
      {{200, 250}, "78%", "5/60 Pi"},  // a phase byte past one turn
  };
  std::vector<ApSample> row;
  for (const Case& c : cases) row.push_back(c.sample);
  Load(row);
  for (std::size_t i = 0; i < row.size(); ++i) {
    v->PointerOverField(int(i), 0);
    EXPECT_EQ(v->AmplitudeReadout(), cases[i].amplitude) << "A " << int(row[i].amplitude);
    EXPECT_EQ(v->PhaseReadout(), cases[i].phase) << "P " << int(row[i].phase);
  }
}

TEST_F(Readout, MarkerCentreFollowsAmplitudeAndPhase) {
  struct Case {
    ApSample sample;
    int x, y;
  };
  const Case cases[] = {
      {{255, 0}, 32, 64}, {{255, 60}, 64, 32}, {{255, 120}, 32, 0}, {{255, 180}, 0, 32},
      {{3, 100}, 32, 32}, {{19, 0}, 32, 34},   {{23, 60}, 34, 32},  // 34.5 goes to even
      {{2, 180}, 32, 32},  // drawn even where the readout says "undefined"
  };
  std::vector<ApSample> row;
  for (const Case& c : cases) row.push_back(c.sample);
  Load(row);
  for (std::size_t i = 0; i < row.size(); ++i) {
    v->PointerOverField(int(i), 0);
    EXPECT_EQ(v->Store().markerX, cases[i].x)
        << "A " << int(row[i].amplitude) << " P " << int(row[i].phase);
    EXPECT_EQ(v->Store().markerY, cases[i].y)
        << "A " << int(row[i].amplitude) << " P " << int(row[i].phase);
  }
}

// The legend sample under the marker's centre holds the sample's phase and its amplitude, as
// closely as the legend's pixels can: within the phase steps that one pixel of arc spans at
// that radius, and within the 8 levels by which the amplitude grows per pixel. Also after
// Apply has turned field and legend, and for a phase byte past one turn.
TEST_F(Readout, MarkerSitsWhereTheLegendHoldsTheSample) {
  const int amplitudes[] = {27, 67, 128, 195, 200, 255};
  std::vector<ApSample> row;
  for (int a : amplitudes)
    for (int p = 0; p < kPhaseSteps; ++p) row.push_back({std::uint8_t(a), std::uint8_t(p)});
  row.push_back({255, 250});  // a map may hold a phase byte past one turn: 250 is 10
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < int(row.size()); ++i) {
      const ApSample sample = v->Store().fieldMap[std::size_t(i % 256)][std::size_t(i / 256)];
      v->PointerOverField(i % 256, i / 256);
      const ApSample under =
          v->Store().legendMap[std::size_t(v->Store().markerX)][std::size_t(v->Store().markerY)];
      const int a = sample.amplitude;
      const double radius = (a - 3) / 8.0;
      const int arcSteps = int(std::ceil(120 / (kPi * radius)));
      const int turn = (under.phase - sample.phase % kPhaseSteps + 2 * kPhaseSteps) % kPhaseSteps;
      const int phaseOff = std::min(turn, kPhaseSteps - turn);
      ASSERT_LE(phaseOff, arcSteps) << "A " << a << " P " << int(sample.phase) << " under "
                                    << int(under.amplitude) << ", " << int(under.phase);
      ASSERT_LE(std::abs(under.amplitude - a), 8)
          << "A " << a << " P " << int(sample.phase) << " under " << int(under.amplitude);
    }
  };
  const std::string path =
      WriteApm(dir, "all.apm", 256, int(row.size() + 255) / 256, [&](int c, int r) {
        const std::size_t i = std::size_t(r) * 256 + std::size_t(c);
        return i < row.size() ? row[i] : ApSample{};
      });
  ASSERT_TRUE(v->Start(path));
  check("as loaded");
  v->SetPhaseBoxText("77");
  v->ApplyPhaseOffset();
  check("after Apply 77");
}

TEST_F(Readout, MarkerIsARedRingOnTheShownCopyOnly) {
  Load({{255, 120}, {255, 0}});
  const LegendRaster legend = v->Rasters().legend;
  v->PointerOverField(0, 0);  // a marker at (32, 0), wiped by the next move
  host.Reset();
  v->PointerOverField(1, 0);  // centre (32, 64): the row 65 falls outside the picture

  EXPECT_GE(host.Shown(PictureControl::Legend), 1);
  EXPECT_TRUE(SameRaster(v->Rasters().legend, legend));
  LegendRaster want = legend;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if ((dx || dy) && want.Contains(32 + dx, 64 + dy)) want.SetPixel(32 + dx, 64 + dy, kRed);
  ASSERT_NE(legend.Pixel(32, 64), kRed);
  EXPECT_TRUE(SameRaster(v->LegendPicture(), want));
}

TEST_F(Readout, OutsideTheLoadedFieldAmplitudeIsZero) {
  Load({{255, 30}, {255, 30}});
  v->PointerOverField(100, 100);
  EXPECT_EQ(v->AmplitudeReadout(), "0");
  EXPECT_EQ(v->PhaseReadout(), kUndefined);
  EXPECT_EQ(v->Store().markerX, 32);
  EXPECT_EQ(v->Store().markerY, 32);
}

TEST_F(Readout, ADragFarOutsideThePictureReadsNoSample) {
  Load({{255, 30}});
  for (const auto& [x, y] : {std::pair{-5, 300},
                             {100000, -100000},
                             {256, 0},
                             {0, 256},
                             {-1, -1},
                             {INT32_MIN, INT32_MAX}}) {
    v->PointerOverField(0, 0);
    v->PointerOverField(x, y);
    EXPECT_EQ(v->AmplitudeReadout(), "out of zone") << x << ", " << y;
    EXPECT_EQ(v->PhaseReadout(), "out of zone") << x << ", " << y;
    v->PointerOverLegend(x, y);
    EXPECT_EQ(v->AmplitudeReadout(), "out of zone") << x << ", " << y;
  }
}

TEST_F(Readout, LegendReadsBeforeALoadAndLeavesTheMarker) {
  const std::tuple<int, int, const char*, const char*> cases[] = {
      {32, 32, "3%", "0/60 Pi"},  // amplitude 7, phase 239
      {64, 32, "100%", "30/60 Pi"},
      {0, 0, "0", kUndefined},  // a corner outside the rings
  };
  for (const auto& [x, y, amplitude, phase] : cases) {
    v->PointerOverLegend(x, y);
    EXPECT_EQ(v->AmplitudeReadout(), amplitude) << x << ", " << y;
    EXPECT_EQ(v->PhaseReadout(), phase) << x << ", " << y;
  }

  Load({{255, 0}});
  v->PointerOverField(0, 0);
  const LegendRaster withMarker = v->LegendPicture();
  host.Reset();
  v->PointerOverLegend(64, 32);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_TRUE(SameRaster(v->LegendPicture(), withMarker));
  EXPECT_EQ(v->Store().markerY, 64);
  EXPECT_EQ(v->AmplitudeReadout(), "100%");
}

TEST_F(Readout, ANewFieldClearsBothBoxesARefusedOneDoesNot) {
  Load({{255, 30}});
  v->PointerOverField(0, 0);
  ASSERT_EQ(v->AmplitudeReadout(), "100%");
  const std::string map = WriteApm(dir, "next.apm", 2, 2, [](int, int) {
    return ApSample{90, 10};
  });
  ASSERT_TRUE(v->OpenField(Picks(map)));
  EXPECT_EQ(v->AmplitudeReadout(), "");
  EXPECT_EQ(v->PhaseReadout(), "");
  v->PointerOverField(0, 0);
  ASSERT_EQ(v->AmplitudeReadout(), "35%");
  EXPECT_FALSE(v->OpenField(Picks(dir.File("missing.apm"))));
  EXPECT_EQ(v->AmplitudeReadout(), "35%");
}

TEST_F(Readout, WindowBackgroundShowsOutOfZone) {
  Load({{255, 30}});
  v->PointerOverField(0, 0);
  ASSERT_EQ(v->AmplitudeReadout(), "100%");
  v->PointerOverBackground();
  EXPECT_EQ(v->AmplitudeReadout(), "out of zone");
  EXPECT_EQ(v->PhaseReadout(), "out of zone");
}

}  // namespace
}  // namespace orvanel::test
