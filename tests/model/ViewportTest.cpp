// The display grid as a viewport: which input sample each display pixel shows, for a table of
// field sizes, grids, regions, fits and reductions, against the rule computed plainly here; the
// complex means; the map reader's picks; and the refusals of viewports that do not fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/ArrayView.h"
#include "formats/ByteSource.h"
#include "formats/map/MapFile.h"
#include "model/SampleConversion.h"
#include "model/Viewport.h"

namespace orvanel {
namespace {

struct ViewportCase {
  const char* name;
  std::uint64_t rows;
  std::uint64_t cols;
  Viewport viewport;
};

void PrintTo(const ViewportCase& c, std::ostream* os) { *os << c.name; }

// The pixels that show n samples along an axis of N, the other axis's n2 samples on N2.
int PlainShown(std::uint64_t n, int grid, std::uint64_t n2, int grid2, Fit fit) {
  if (fit == Fit::kFill) return int(std::min<std::uint64_t>(n, std::uint64_t(grid)));
  const double scale = std::min(double(grid) / double(n), double(grid2) / double(n2));
  const double pixels = std::nearbyint(double(n) * scale);
  return int(std::clamp(pixels, 1.0, double(grid)));
}

// Display k of m pixels over n samples: Round(k * n / (m - 1)) with the factor in single
// precision, inside the region, where the region is larger; floor(k * n / m) where it is not.
std::uint64_t PlainPick(int k, std::uint64_t n, int m) {
  if (n > std::uint64_t(m)) {
    if (m == 1) return 0;
    const float factor = float(double(n) / double(m - 1));
    const double at = std::nearbyint(double(k) * double(factor));
    return std::min<std::uint64_t>(std::uint64_t(at), n - 1);
  }
  return std::uint64_t(k) * n / std::uint64_t(m);
}

// The mean's block of display k: the samples i with k <= i * m / n < k + 1.
std::vector<std::uint64_t> PlainBlock(int k, std::uint64_t n, int m, bool mean) {
  if (!mean || n <= std::uint64_t(m)) return {PlainPick(k, n, m)};
  std::vector<std::uint64_t> block;
  for (std::uint64_t i = 0; i < n; ++i)
    if (std::uint64_t(k) * n <= i * std::uint64_t(m) &&
        i * std::uint64_t(m) < std::uint64_t(k + 1) * n)
      block.push_back(i);
  return block;
}

// A field of distinct samples, row-major complex128.
std::vector<std::complex<double>> NoisyField(std::uint64_t rows, std::uint64_t cols) {
  std::mt19937_64 random(rows * 7919 + cols);
  std::uniform_real_distribution<double> part(-1.0, 1.0);
  std::vector<std::complex<double>> field(std::size_t(rows * cols));
  for (auto& z : field) z = {part(random), part(random)};
  return field;
}

ArrayView ViewOf(const std::vector<std::complex<double>>& field, std::uint64_t rows,
                 std::uint64_t cols) {
  ArrayView view;
  view.data = field.data();
  view.rows = rows;
  view.cols = cols;
  view.rowStride = std::int64_t(cols * sizeof(std::complex<double>));
  view.colStride = sizeof(std::complex<double>);
  return view;
}

class ViewportPicks : public testing::TestWithParam<ViewportCase> {};

TEST_P(ViewportPicks, EachPixelShowsThePlainlyComputedSampleOrMean) {
  const ViewportCase& c = GetParam();
  const Viewport& v = c.viewport;
  ASSERT_EQ(CheckViewport(v, c.rows, c.cols), "");
  const Region r = v.region.IsWhole() ? Region{0, 0, c.cols, c.rows} : v.region;
  const int shownCols = PlainShown(r.width, v.gridWidth, r.height, v.gridHeight, v.fit);
  const int shownRows = PlainShown(r.height, v.gridHeight, r.width, v.gridWidth, v.fit);
  const bool mean = v.reduce == Reduce::kMean;

  // What each pixel shows, plainly: the sample picked, or the mean of its block summed row by
  // row; then converted as an array that the classic rule shows 1:1.
  const auto field = NoisyField(c.rows, c.cols);
  std::vector<std::complex<double>> shown(std::size_t(shownCols) * std::size_t(shownRows));
  std::vector<std::uint64_t> firstCol(static_cast<std::size_t>(shownCols));
  std::vector<std::uint64_t> firstRow(static_cast<std::size_t>(shownRows));
  for (int y = 0; y < shownRows; ++y)
    for (int x = 0; x < shownCols; ++x) {
      const auto cols = PlainBlock(x, r.width, shownCols, mean);
      const auto rows = PlainBlock(y, r.height, shownRows, mean);
      firstCol[std::size_t(x)] = r.x + cols.front();
      firstRow[std::size_t(y)] = r.y + rows.front();
      std::complex<double> sum;
      for (std::uint64_t row : rows)
        for (std::uint64_t col : cols) sum += field[std::size_t((r.y + row) * c.cols + r.x + col)];
      shown[std::size_t(y) * std::size_t(shownCols) + std::size_t(x)] =
          sum / (double(cols.size()) * double(rows.size()));
    }
  auto expected = std::make_unique<LoadedField>();
  Viewport oneToOne;
  oneToOne.gridWidth = v.gridWidth;
  oneToOne.gridHeight = v.gridHeight;
  ASSERT_TRUE(ReadArrayView(ViewOf(shown, std::uint64_t(shownRows), std::uint64_t(shownCols)),
                            "plain", expected.get(), oneToOne));

  auto loaded = std::make_unique<LoadedField>();
  const Status read = ReadArrayView(ViewOf(field, c.rows, c.cols), "field", loaded.get(), v);
  ASSERT_TRUE(read) << read.Message();
  EXPECT_EQ(loaded->samples.Width(), v.gridWidth);
  EXPECT_EQ(loaded->samples.Height(), v.gridHeight);
  EXPECT_EQ(loaded->lastCol, shownCols - 1);
  EXPECT_EQ(loaded->lastRow, shownRows - 1);
  EXPECT_EQ(loaded->inputCols, firstCol);
  EXPECT_EQ(loaded->inputRows, firstRow);
  int differing = 0;
  for (int x = 0; x < shownCols; ++x)
    for (int y = 0; y < shownRows; ++y)
      if (!(loaded->samples[std::size_t(x)][std::size_t(y)] ==
            expected->samples[std::size_t(x)][std::size_t(y)]) &&
          ++differing <= 3)
        ADD_FAILURE() << "display (" << x << ", " << y << ") differs";
  EXPECT_EQ(differing, 0);

  // A map of the same size, picked (its bytes are copied as they are): the same input samples.
  if (mean) return;
  std::vector<std::uint8_t> map(kMapHeaderBytes + 2 * c.rows * c.cols);
  map[0] = std::uint8_t(c.cols & 0xFF);
  map[1] = std::uint8_t(c.cols >> 8);
  map[2] = std::uint8_t(c.rows & 0xFF);
  map[3] = std::uint8_t(c.rows >> 8);
  for (std::uint64_t i = 0; i < c.rows * c.cols; ++i) {
    map[std::size_t(kMapHeaderBytes + 2 * i)] = std::uint8_t(i % 251);
    map[std::size_t(kMapHeaderBytes + 2 * i + 1)] = std::uint8_t(i % 239);
  }
  MemorySource source(map);
  auto fromMap = std::make_unique<LoadedField>();
  ASSERT_TRUE(ReadMap(source, "map", fromMap.get(), v));
  EXPECT_EQ(fromMap->inputCols, firstCol);
  EXPECT_EQ(fromMap->inputRows, firstRow);
  for (int x = 0; x < shownCols; ++x)
    for (int y = 0; y < shownRows; ++y) {
      const std::uint64_t i = firstRow[std::size_t(y)] * c.cols + firstCol[std::size_t(x)];
      ASSERT_EQ(fromMap->samples[std::size_t(x)][std::size_t(y)],
                (ApSample{std::uint8_t(i % 251), std::uint8_t(i % 239)}))
          << "display (" << x << ", " << y << ")";
    }
}

Viewport Make(int w, int h, Region region = {}, Fit fit = Fit::kFill,
              Reduce reduce = Reduce::kPick) {
  return {w, h, region, fit, reduce};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewportPicks,
    testing::Values(
        ViewportCase{"Classic_1000x700", 700, 1000, Viewport{}},
        ViewportCase{"ClassicSmall_100x60", 60, 100, Viewport{}},
        ViewportCase{"Grid512_1000x700", 700, 1000, Make(512, 512)},
        ViewportCase{"Grid4x4", 50, 70, Make(4, 4)},
        ViewportCase{"WideGrid_300x800", 800, 300, Make(600, 200)},
        ViewportCase{"Region_fill", 700, 1000, Make(256, 256, {100, 50, 600, 400})},
        ViewportCase{"Region_fits", 700, 1000, Make(256, 256, {990, 690, 10, 10})},
        ViewportCase{"Aspect_300x800", 800, 300, Make(256, 256, {}, Fit::kAspect)},
        ViewportCase{"Aspect_magnified", 30, 20, Make(256, 200, {}, Fit::kAspect)},
        ViewportCase{"Aspect_region", 700, 1000, Make(320, 240, {3, 5, 101, 37}, Fit::kAspect)},
        ViewportCase{"Mean_4to1", 1024, 1024, Make(256, 256, {}, Fit::kFill, Reduce::kMean)},
        ViewportCase{"Mean_uneven", 700, 1000, Make(300, 256, {}, Fit::kFill, Reduce::kMean)},
        ViewportCase{"Mean_aspect_region", 900, 600,
                     Make(128, 128, {10, 20, 500, 333}, Fit::kAspect, Reduce::kMean)},
        ViewportCase{"Mean_one_axis", 40, 1000, Make(256, 256, {}, Fit::kFill, Reduce::kMean)}),
    [](const testing::TestParamInfo<ViewportCase>& info) { return std::string(info.param.name); });

// The classic viewport keeps the picking of old: the same factors and extent as FitAxis.
TEST(ViewportClassic, PicksAsFitAxisDoes) {
  for (std::uint64_t n : {1u, 2u, 255u, 256u, 257u, 511u, 1000u, 65535u}) {
    const DisplayPicking picking = PickDisplay(n, n);
    const AxisFit fit = FitAxis(n);
    const auto picks = PickedIndices(fit, n);
    EXPECT_EQ(picking.cols.shown, fit.last + 1) << n;
    EXPECT_EQ(picking.cols.scale, fit.scale) << n;
    for (int k = 0; k <= fit.last; ++k)
      ASSERT_EQ(picking.colIndex[std::size_t(k)], picks[std::size_t(k)]) << n << " at " << k;
  }
}

// A 1024-sample field whose right half is a wave tilted by 200 fringes across the field: picked
// onto 256 pixels it shows full amplitude there (and fringes aliased the other way); the mean of
// blocks of 4 washes it out to |sin(2 a) / (4 sin(a / 2))|, a = 2 pi 200 / 1024: 0.28 of the
// plane wave of the left half.
TEST(ViewportMean, WashesOutATiltTooFineForTheGrid) {
  const std::uint64_t n = 1024;
  std::vector<std::complex<double>> wave(std::size_t(n * 4));
  for (std::uint64_t r = 0; r < 4; ++r)
    for (std::uint64_t c = 0; c < n; ++c)
      wave[std::size_t(r * n + c)] =
          c < n / 2 ? 1.0 : std::polar(1.0, 2 * kPi * 200.0 * double(c) / double(n));
  Viewport v = Make(256, 4, {}, Fit::kFill, Reduce::kMean);
  auto loaded = std::make_unique<LoadedField>();
  ASSERT_TRUE(ReadArrayView(ViewOf(wave, 4, n), "wave", loaded.get(), v));
  for (int x = 0; x < 256; ++x)
    ASSERT_EQ(loaded->samples[std::size_t(x)][0].amplitude, x < 128 ? 255 : 70) << x;
  v.reduce = Reduce::kPick;
  ASSERT_TRUE(ReadArrayView(ViewOf(wave, 4, n), "wave", loaded.get(), v));
  for (int x = 0; x < 256; ++x) ASSERT_EQ(loaded->samples[std::size_t(x)][0].amplitude, 255) << x;
}

struct RefusedCase {
  const char* name;
  Viewport viewport;
  const char* reason;
};

class ViewportRefusal : public testing::TestWithParam<RefusedCase> {};

TEST_P(ViewportRefusal, NamesTheFieldAndWhy) {
  const RefusedCase& c = GetParam();
  const auto field = NoisyField(30, 40);
  auto loaded = std::make_unique<LoadedField>();
  const Status read = ReadArrayView(ViewOf(field, 30, 40), "f.npy", loaded.get(), c.viewport);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.Message(), std::string("f.npy: ") + c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewportRefusal,
    testing::Values(RefusedCase{"GridTooSmall", Make(3, 256),
                                "the display grid 3 x 256 is outside 4 x 4 to 4096 x 4096"},
                    RefusedCase{"GridTooLarge", Make(256, 4097),
                                "the display grid 256 x 4097 is outside 4 x 4 to 4096 x 4096"},
                    RefusedCase{"RegionPastTheRight", Make(256, 256, {30, 0, 11, 5}),
                                "the region 30,0,11,5 lies outside the 40 x 30 field"},
                    RefusedCase{"RegionBelow", Make(256, 256, {0, 30, 1, 1}),
                                "the region 0,30,1,1 lies outside the 40 x 30 field"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(ViewportText, ParsesWhatTheProgramsTake) {
  int w = 0, h = 0;
  EXPECT_TRUE(ParseGridSize("640x480", &w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  for (const char* bad : {"640", "640x", "x480", "3x480", "640x4097", "-4x4", "4x4x4", "4 x4"})
    EXPECT_FALSE(ParseGridSize(bad, &w, &h)) << bad;
  Region r;
  EXPECT_TRUE(ParseRegion("1,2,30,40", &r));
  EXPECT_EQ(r, (Region{1, 2, 30, 40}));
  for (const char* bad : {"1,2,30", "1,2,0,40", "1,2,30,40,5", "a,2,3,4", "1,-2,3,4"})
    EXPECT_FALSE(ParseRegion(bad, &r)) << bad;
}

}  // namespace
}  // namespace orvanel
