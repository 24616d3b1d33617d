// Display positions and input positions: for a table of regions, pixel counts and reductions,
// the centre of every pixel lies on the sample the pixel shows (picked), on the centre of its
// block (a sample spread over pixels) or of the samples it averages (mean); the mapping goes back
// and forth; and a field shown tells the same mapping by the picking it keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/DisplayMapping.h"
#include "model/Picking.h"

namespace orvanel {
namespace {

struct AxisCase {
  const char* name;
  std::uint64_t offset;
  std::uint64_t n;
  int shown;
  bool mean;
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class DisplayAxisTest : public ::testing::TestWithParam<AxisCase> {};

TEST_P(DisplayAxisTest, PixelCentresLieOnWhatThePixelsShow) {
  const AxisCase& c = GetParam();
  const AxisPicks picks = PickAxis(c.offset, c.n, c.shown, c.mean);
  const DisplayAxis axis = AxisOfDisplay(c.offset, c.n, c.shown, c.mean);
  for (int k = 0; k < c.shown; ++k) {
    const double centre = InputPosition(axis, k + 0.5);
    const std::uint64_t first = picks.index[std::size_t(k)];
    if (c.n > std::uint64_t(c.shown) && c.mean) {
      // The mean of display k: samples read[block[k]] .. read[block[k + 1] - 1].
      const double last = double(picks.read[std::size_t(picks.block[std::size_t(k) + 1] - 1)]);
      EXPECT_NEAR(centre, (double(first) + last) / 2, 0.5) << "pixel " << k;
    } else if (c.n > std::uint64_t(c.shown)) {
      const double nearest = std::min(std::nearbyint(centre), double(c.offset + c.n - 1));
      EXPECT_EQ(nearest, double(first)) << "pixel " << k;
    } else {
      // A block of pixels per sample: the pixel's left edge lies in the sample's cell.
      EXPECT_EQ(std::floor(InputPosition(axis, k + 1e-9) + 0.5), double(first)) << "pixel " << k;
    }
    for (const double p : {double(k), k + 0.25, k + 0.5, k + 0.999})
      EXPECT_NEAR(DisplayPosition(axis, InputPosition(axis, p)), p, 1e-9) << "at " << p;
  }
  EXPECT_EQ(AxisOfShown(picks.index[0], c.shown, picks.scale, c.mean), axis);
}

INSTANTIATE_TEST_SUITE_P(Axes, DisplayAxisTest,
                         ::testing::Values(AxisCase{"one_to_one", 0, 256, 256, false},
                                           AxisCase{"fits_fewer_pixels", 0, 20, 20, false},
                                           AxisCase{"zoomed_4x_region", 100, 64, 256, false},
                                           AxisCase{"zoomed_uneven", 7, 3, 4, false},
                                           AxisCase{"classic_pick_1000", 0, 1000, 256, false},
                                           AxisCase{"pick_region_of_huge", 123456789, 50000, 512,
                                                    false},
                                           AxisCase{"mean_1000", 0, 1000, 256, true},
                                           AxisCase{"mean_region", 40, 777, 300, true},
                                           AxisCase{"mean_that_fits", 5, 100, 256, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Positions worked out by hand: what a user sees at the corners of the picture.
TEST(DisplayMappingTest, KnownPositions) {
  const DisplayAxis one = AxisOfDisplay(0, 256, 256, false);
  EXPECT_EQ(InputPosition(one, 10.5), 10.0);
  EXPECT_EQ(DisplayPosition(one, 10.0), 10.5);
  // 64 samples from 100 on 256 pixels: each sample 4 pixels wide, sample 100 on pixels 0..3.
  const DisplayAxis zoomed = AxisOfDisplay(100, 64, 256, false);
  EXPECT_EQ(InputPosition(zoomed, 2.0), 100.0);
  EXPECT_EQ(InputPosition(zoomed, 0.0), 99.5);
  EXPECT_EQ(DisplayPosition(zoomed, 163.0), 254.0);
  // 1000 samples picked onto 256 pixels: pixel 255's centre on 1000 * 255 / 255 = 1000.
  const DisplayAxis picked = AxisOfDisplay(0, 1000, 256, false);
  EXPECT_TRUE(picked.picked);
  EXPECT_NEAR(InputPosition(picked, 255.5), 1000.0, 1e-4);
  EXPECT_EQ(InputPosition(picked, 0.5), 0.0);
}

TEST(DisplayMappingTest, ViewportsGiveBothAxes) {
  Viewport aspect;
  aspect.gridWidth = 400;
  aspect.gridHeight = 300;
  aspect.fit = Fit::kAspect;
  aspect.region = Region{10, 20, 100, 50};
  // 100 x 50 fitted into 400 x 300 by one scale: 400 x 200 pixels, 4 per sample.
  const DisplayMapping m = MappingOf(aspect, 1000, 1000);
  EXPECT_EQ(m.x, AxisOfDisplay(10, 100, 400, false));
  EXPECT_EQ(m.y, AxisOfDisplay(20, 50, 200, false));
  EXPECT_FALSE(m.IsIdentity());
  EXPECT_TRUE(MappingOf(Viewport{}, 200, 100).IsIdentity());
  EXPECT_FALSE(MappingOf(Viewport{}, 200, 1000).IsIdentity());
}

}  // namespace
}  // namespace orvanel
