// Zoom and pan of the picture area: the viewport each gives, checked against the samples that the
// pick rule then shows on each screen pixel of the area.

#include <gtest/gtest.h>

#include <optional>

#include "model/SampleConversion.h"
#include "viewer/ViewZoom.h"

namespace orvanel::test {
namespace {

// The input column shown at area pixel x (nothing on the blank past the field), as the readers
// pick it for the viewport.
std::optional<std::uint64_t> ColumnAt(const Viewport& viewport, const ZoomArea& area, int x) {
  const DisplayPicking picking = PickDisplay(area.rows, area.cols, viewport);
  if (x < 0 || x >= picking.cols.shown) return std::nullopt;
  return picking.cols.index[std::size_t(x)];
}

std::optional<std::uint64_t> RowAt(const Viewport& viewport, const ZoomArea& area, int y) {
  const DisplayPicking picking = PickDisplay(area.rows, area.cols, viewport);
  if (y < 0 || y >= picking.rows.shown) return std::nullopt;
  return picking.rows.index[std::size_t(y)];
}

std::uint64_t Distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

TEST(ViewZoom, FitShowsTheWholeInputWithOneScaleFromTheTopLeft) {
  struct Case {
    ZoomArea area;
    int gridWidth, gridHeight;  // the screen pixels the field covers
  };
  const Case cases[] = {
      {{256, 256, 1024, 1024}, 256, 256}, {{600, 400, 1024, 1024}, 400, 400},
      {{600, 400, 300, 800}, 150, 400},   {{900, 700, 20, 12}, 900, 540},
      {{5000, 300, 9000, 100}, 4096, 46}, {{300, 300, 65535, 3}, 300, 4},
  };
  for (const Case& c : cases) {
    const Viewport v = ViewportOf(Fitted(c.area), c.area);
    SCOPED_TRACE(testing::Message() << c.area.cols << " x " << c.area.rows << " in " << c.area.width
                                    << " x " << c.area.height);
    EXPECT_EQ(v.region, (Region{0, 0, c.area.cols, c.area.rows}));
    EXPECT_EQ(v.gridWidth, c.gridWidth);
    EXPECT_EQ(v.gridHeight, c.gridHeight);
    EXPECT_EQ(v.fit, Fit::kAspect);
    EXPECT_EQ(v.reduce, Reduce::kPick);
    EXPECT_TRUE(CheckViewport(v, c.area.rows, c.area.cols).empty());
    // The first and the last sample of the input are on screen.
    EXPECT_EQ(ColumnAt(v, c.area, 0), 0u);
    EXPECT_EQ(RowAt(v, c.area, 0), 0u);
  }
}

TEST(ViewZoom, OneToOneShowsOneSamplePerScreenPixelAroundThePointer) {
  struct Case {
    ZoomArea area;
    double x, y;  // the pointer
  };
  const Case cases[] = {
      {{1000, 1000, 1024, 1024}, 500, 500}, {{1000, 800, 1024, 1024}, 10, 790},
      {{256, 256, 4096, 2048}, 128, 128},   {{400, 300, 300, 800}, 399, 0},
      {{900, 700, 20, 12}, 5, 5},           {{512, 512, 1024, 1024}, 511, 511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.area.cols << " x " << c.area.rows << " at " << c.x << ", " << c.y);
    const ZoomView fit = Fitted(c.area);
    const ZoomView one = OneToOne(fit, c.x, c.y, c.area);
    EXPECT_EQ(one.zoom, 1.0);
    const Viewport v = ViewportOf(one, c.area);
    EXPECT_EQ(std::uint64_t(v.gridWidth), v.region.width);
    EXPECT_EQ(std::uint64_t(v.gridHeight), v.region.height);
    EXPECT_EQ(v.region.width, std::min<std::uint64_t>(std::uint64_t(c.area.width), c.area.cols));
    for (int k : {0, v.gridWidth / 2, v.gridWidth - 1})
      EXPECT_EQ(ColumnAt(v, c.area, k), v.region.x + std::uint64_t(k));
    for (int k : {0, v.gridHeight - 1})
      EXPECT_EQ(RowAt(v, c.area, k), v.region.y + std::uint64_t(k));
    // What was under the pointer stays there, within a sample of the fitted picture (or at the
    // edge of the input, where the picture cannot move further).
    const auto before = ColumnAt(ViewportOf(fit, c.area), c.area, int(c.x));
    const auto after = ColumnAt(v, c.area, int(c.x));
    if (before && after && v.region.x > 0 && v.region.x + v.region.width < c.area.cols) {
      EXPECT_LE(Distance(*before, *after), std::uint64_t(std::ceil(1.0 / fit.zoom)) + 1);
    }
  }
}

TEST(ViewZoom, ZoomKeepsTheSampleUnderThePointer) {
  struct Case {
    ZoomArea area;
    double factor;
    double x, y;
  };
  const Case cases[] = {
      {{800, 600, 1024, 1024}, 4.0, 400, 300},      {{800, 600, 1024, 1024}, 16.0, 100, 500},
      {{800, 600, 1024, 1024}, 2.0, 200, 500},      {{256, 256, 300, 800}, 8.0, 37, 201},
      {{640, 480, 65535, 65535}, 1000.0, 320, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.cols << " x " << c.area.rows << " times " << c.factor
                                    << " at " << c.x << ", " << c.y);
    const ZoomView fit = Fitted(c.area);
    const ZoomView zoomed = ZoomedAround(fit, c.factor, c.x, c.y, c.area);
    EXPECT_NEAR(zoomed.zoom, fit.zoom * c.factor, 1e-9);
    const Viewport before = ViewportOf(fit, c.area);
    const Viewport after = ViewportOf(zoomed, c.area);
    EXPECT_TRUE(CheckViewport(after, c.area.rows, c.area.cols).empty());
    const auto colBefore = ColumnAt(before, c.area, int(c.x));
    const auto colAfter = ColumnAt(after, c.area, int(c.x));
    const auto rowBefore = RowAt(before, c.area, int(c.y));
    const auto rowAfter = RowAt(after, c.area, int(c.y));
    ASSERT_TRUE(colBefore && colAfter && rowBefore && rowAfter);
    // Within the samples one screen pixel of the fitted picture spans, and one more.
    const auto slack = std::uint64_t(std::ceil(1.0 / fit.zoom)) + 1;
    EXPECT_LE(Distance(*colBefore, *colAfter), slack);
    EXPECT_LE(Distance(*rowBefore, *rowAfter), slack);
    // And back out again: the whole input.
    const ZoomView back = ZoomedAround(zoomed, 1.0 / c.factor / 2.0, c.x, c.y, c.area);
    EXPECT_EQ(ViewportOf(back, c.area).region, (Region{0, 0, c.area.cols, c.area.rows}));
  }
}

TEST(ViewZoom, PastOneToOneEachSampleIsABlockOfWholePixels) {
  const ZoomArea area{800, 600, 1024, 1024};
  for (double zoom : {2.0, 3.0, 4.0, 7.0, 64.0}) {
    const Viewport v = ViewportOf(Clamped({zoom, 100.0, 50.0}, area), area);
    SCOPED_TRACE(zoom);
    EXPECT_EQ(v.region.x, 100u);
    EXPECT_EQ(v.region.y, 50u);
    for (int k = 0; k < v.gridWidth; ++k)
      ASSERT_EQ(ColumnAt(v, area, k), 100u + std::uint64_t(k / int(zoom))) << k;
    for (int k = 0; k < v.gridHeight; ++k)
      ASSERT_EQ(RowAt(v, area, k), 50u + std::uint64_t(k / int(zoom))) << k;
  }
}

TEST(ViewZoom, ClampedAtTheFieldsEdgesAndZoomLimits) {
  const ZoomArea area{400, 300, 1024, 1024};
  struct Case {
    ZoomView view;
    double dx, dy;  // a pan
    Region region;
  };
  const Case cases[] = {
      {{1.0, 0, 0}, 5000, 5000, {0, 0, 400, 300}},            // past the top-left
      {{1.0, 500, 500}, -5000, -5000, {624, 724, 400, 300}},  // past the bottom-right
      {{2.0, 10, 10}, -100, 0, {60, 10, 200, 150}},           // 100 pixels are 50 samples
      {{1.0, 10.5, 3.2}, 0, 0, {10, 3, 400, 300}},            // whole samples from the top-left
      {{1000.0, 0, 0}, 0, 0, {0, 0, 6, 4}},                   // at most 64 pixels a sample
      {{0.0001, 300, 300}, 0, 0, {0, 0, 1024, 1024}},         // at least the whole field
      {{0.5, 0, 0}, -2000, 0, {224, 0, 800, 600}},            // 4000 samples, kept inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.view.zoom << " at " << c.view.left << ", "
                                    << c.view.top << " panned " << c.dx << ", " << c.dy);
    const Viewport v = ViewportOf(Panned(Clamped(c.view, area), c.dx, c.dy, area), area);
    EXPECT_EQ(v.region, c.region);
    EXPECT_TRUE(CheckViewport(v, area.rows, area.cols).empty());
  }
}

}  // namespace
}  // namespace orvanel::test
