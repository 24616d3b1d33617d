// orvanel-render's viewport: --grid, --region, --fit and --reduce choose which samples of the
// input the saved map and pictures hold, --vortices with --region finds only the region's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "model/Picking.h"
#include "model/Types.h"
#include "support/Files.h"
#include "support/Maps.h"
#include "support/Process.h"

namespace orvanel::test {
namespace {

Outcome Render(const ScratchDir& dir, const std::vector<std::string>& args) {
  return RunProgram(dir, ORVANEL_RENDER_EXE, args);
}

// Every sample of the input its own: its column in the amplitude, its row in the phase.
ApSample Marked(int col, int row) { return {std::uint8_t(col % 256), std::uint8_t(row % 240)}; }

struct ViewportOptionsCase {
  const char* name;
  std::vector<std::string> options;
  int width, height;  // of the saved map
  // The input column and row shown at map sample (x, y).
  int (*col)(int x);
  int (*row)(int y);
};

void PrintTo(const ViewportOptionsCase& c, std::ostream* os) { *os << c.name; }

class RenderViewport : public testing::TestWithParam<ViewportOptionsCase> {};

// The input is 300 x 200 samples.
TEST_P(RenderViewport, TheSavedMapHoldsTheSamplesTheGridShows) {
  const ViewportOptionsCase& c = GetParam();
  ScratchDir dir;
  const std::string input = WriteApm(dir, "in.apm", 300, 200, Marked);
  std::vector<std::string> args = {input, "--save-apm", dir.File("shown.apm")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const Outcome o = Render(dir, args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadFileBytes(dir.File("shown.apm")),
            ApmBytes(c.width, c.height, [&c](int x, int y) { return Marked(c.col(x), c.row(y)); }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderViewport,
    testing::Values(
        // The classic grid: 300 columns picked onto 256, 200 rows as they are.
        ViewportOptionsCase{"Classic",
                            {},
                            256,
                            200,
                            [](int x) { return int(PickIndex(x, 300.0f / 255, 300)); },
                            [](int y) { return y; }},
        ViewportOptionsCase{"GridAtFullSize",
                            {"--grid", "300x200"},
                            300,
                            200,
                            [](int x) { return x; },
                            [](int y) { return y; }},
        ViewportOptionsCase{"RegionOneToOne",
                            {"--region", "100,50,40,30"},
                            40,
                            30,
                            [](int x) { return 100 + x; },
                            [](int y) { return 50 + y; }},
        // 60 x 20 samples on a 120 x 120 grid with one scale: blocks of 2 x 2 pixels.
        ViewportOptionsCase{"AspectMagnified",
                            {"--region", "10,20,60,20", "--grid", "120x120", "--fit", "aspect"},
                            120,
                            40,
                            [](int x) { return 10 + x / 2; },
                            [](int y) { return 20 + y / 2; }},
        // 300 x 200 on 64 x 64 with one scale: 64 x 43 pixels, picked.
        ViewportOptionsCase{"AspectReduced",
                            {"--grid", "64x64", "--fit", "aspect"},
                            64,
                            43,
                            [](int x) { return int(PickIndex(x, float(300.0L / 63), 300)); },
                            [](int y) { return int(PickIndex(y, float(200.0L / 42), 200)); }}),
    [](const testing::TestParamInfo<ViewportOptionsCase>& info) {
      return std::string(info.param.name);
    });

// Two vortices of opposite charge; a region around the second finds it alone, given in the
// input's own samples.
TEST(RenderViewportVortices, TheRegionLimitsTheSearch) {
  ScratchDir dir;
  const auto vortexAt = [](int col, int row) {
    const double x = col, y = row;
    const double a = std::atan2(y - 16.5, x - 16.5) - std::atan2(y - 40.5, x - 48.5);
    const double r = std::min(std::hypot(x - 16.5, y - 16.5), std::hypot(x - 48.5, y - 40.5));
    long long phase = Round(a * 120 / kPi) % 240;
    if (phase < 0) phase += 240;
    return ApSample{std::uint8_t(std::min(255.0, 60 * r)), std::uint8_t(phase)};
  };
  const std::string input = WriteApm(dir, "two.apm", 64, 64, vortexAt);
  const auto lines = [](const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
  };

  Outcome o = Render(dir, {input, "--vortices", dir.File("all.csv")});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto all = lines(ReadText(dir.File("all.csv")));
  ASSERT_EQ(all.size(), 3u) << ReadText(dir.File("all.csv"));

  o = Render(dir, {input, "--region", "32,24,32,32", "--vortices", dir.File("region.csv")});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto region = lines(ReadText(dir.File("region.csv")));
  ASSERT_EQ(region.size(), 2u) << ReadText(dir.File("region.csv"));
  double x = 0, y = 0, mapX = 0, mapY = 0;
  int charge = 0;
  ASSERT_EQ(std::sscanf(region[1].c_str(), "%lf,%lf,%d,%lf,%lf", &x, &y, &charge, &mapX, &mapY), 5);
  EXPECT_NEAR(x, 16.5, 0.3);
  EXPECT_NEAR(y, 16.5, 0.3);
  EXPECT_NEAR(mapX, 48.5, 0.3);
  EXPECT_NEAR(mapY, 40.5, 0.3);
  // The same vortex as in the whole field's list, where it is the second by row.
  double wholeX = 0, wholeY = 0, wholeMapX = 0, wholeMapY = 0;
  int wholeCharge = 0;
  ASSERT_EQ(std::sscanf(all[2].c_str(), "%lf,%lf,%d,%lf,%lf", &wholeX, &wholeY, &wholeCharge,
                        &wholeMapX, &wholeMapY),
            5);
  EXPECT_EQ(charge, wholeCharge);
  EXPECT_EQ(mapX, wholeMapX);
  EXPECT_EQ(mapY, wholeMapY);
}

struct BadViewportCase {
  const char* name;
  std::vector<std::string> options;
  int status;
  const char* message;  // part of the error
};

void PrintTo(const BadViewportCase& c, std::ostream* os) { *os << c.name; }

class RenderViewportRefusal : public testing::TestWithParam<BadViewportCase> {};

TEST_P(RenderViewportRefusal, SaysWhyAndWritesNothing) {
  const BadViewportCase& c = GetParam();
  ScratchDir dir;
  const std::string input = WriteApm(dir, "in.apm", 30, 20, Marked);
  std::vector<std::string> args = {input, "-o", dir.File("x.bmp")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const Outcome o = Render(dir, args);
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.bmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderViewportRefusal,
    testing::Values(
        BadViewportCase{"GridTooSmall", {"--grid", "3x3"}, 2, "no grid size"},
        BadViewportCase{"GridNotWxH", {"--grid", "256"}, 2, "no grid size"},
        BadViewportCase{"RegionEmpty", {"--region", "0,0,0,5"}, 2, "no region"},
        BadViewportCase{"FitUnknown", {"--fit", "stretch"}, 2, "neither fill nor aspect"},
        BadViewportCase{"ReduceUnknown", {"--reduce", "max"}, 2, "neither pick nor mean"},
        BadViewportCase{"RegionOutside",
                        {"--region", "25,0,10,5"},
                        1,
                        "the region 25,0,10,5 lies outside the 30 x 20 field"}),
    [](const testing::TestParamInfo<BadViewportCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace orvanel::test
