// The intensity scale as the window and the programs set it: what each kind of input gives the
// scales to read, and which pictures a change of scale draws again.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "support/Maps.h"
#include "support/Viewer.h"

namespace orvanel::test {
namespace {

IntensityScale Log(double range) { return {ScaleKind::kLog, range, kGammaDefault}; }

std::unique_ptr<Viewer> StartedWithRow(const std::vector<std::complex<double>>& row) {
  ArrayView array;
  array.data = row.data();
  array.rows = 1;
  array.cols = row.size();
  array.rowStride = std::int64_t(row.size() * sizeof(std::complex<double>));
  array.colStride = sizeof(std::complex<double>);
  array.type = ElementType::kC16;
  auto v = std::make_unique<Viewer>();
  EXPECT_TRUE(v->StartWithArray(array, "row"));
  return v;
}

// Amplitudes 1, 0.01 and 0.001 (intensities 0, -40 and -60 dB) have the amplitude bytes 255, 3
// and 0; the log scale reads the magnitudes, not the bytes, which would give -38.6 dB and black.
TEST(ViewerScale, LogIntensityOfAnArrayReadsItsMagnitudes) {
  const auto v = StartedWithRow({{1.0, 0.0}, {0.0, 0.01}, {-0.001, 0.0}, {0.0, 0.0}});
  v->SetScale(Log(70));
  // 255 (1 - dB / 70): 255, 109.29, 36.43, black.
  const unsigned want[] = {255, 109, 36, 0};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(v->FieldPicture().Pixel(x, 0), Grey(want[x])) << x;
}

// A map has only its bytes: amplitude 128 of 255 is (128 / 255)^2 of the peak, -5.99 dB.
TEST(ViewerScale, LogIntensityOfAMapReadsItsAmplitudeBytes) {
  ScratchDir dir;
  auto v = std::make_unique<Viewer>();
  ASSERT_TRUE(v->Start(WriteApm(dir, "two.apm", 2, 1, [](int col, int) {
    return ApSample{std::uint8_t(col == 0 ? 255 : 128), 7};
  })));
  v->SetScale(Log(40));
  EXPECT_EQ(v->FieldPicture().Pixel(0, 0), Grey(255));
  EXPECT_EQ(v->FieldPicture().Pixel(1, 0), Grey(217));  // 255 (1 - 5.987 / 40) = 216.83
}

// A change of scale draws the checked view again when the scale changes it, and leaves the
// others (the hologram stays physical) as they were.
TEST(ViewerScale, ChangingTheScaleRedrawsOnlyTheViewsThatUseIt) {
  ScratchDir dir;
  RecordingHost host;
  auto v = std::make_unique<Viewer>(&host);
  ASSERT_TRUE(v->Start(WriteApm(dir, "field.apm", 30, 20, VariedSample)));
  for (const ViewEntry& entry : Views()) {
    if (entry.animated) continue;
    v->SetScale({});
    v->CheckView(entry.view);
    const FieldRaster linear = v->FieldPicture();
    host.Reset();
    v->SetScale(Log(20));
    EXPECT_EQ(host.Shown(PictureControl::Field), UsesScale(entry.view) ? 1 : 0) << entry.name;
    EXPECT_EQ(v->FieldPicture() == linear, !UsesScale(entry.view)) << entry.name;
    EXPECT_TRUE(SameRaster(v->FieldPicture(), DrawnCopy(*v, entry.view)->field)) << entry.name;
  }
}

TEST(ViewerScale, RangeAndGammaStayWithinTheirLimits) {
  struct Case {
    double asked, range, gamma;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : {Case{5.0, 10.0, 0.1}, Case{500.0, 120.0, 10.0}, Case{nan, 40.0, 0.5},
                        Case{60.0, 60.0, 10.0}}) {
    auto v = std::make_unique<Viewer>();
    v->SetScale({ScaleKind::kGamma, c.asked, c.asked == 5.0 ? 0.01 : c.asked});
    EXPECT_EQ(v->Scale().dbRange, c.range) << c.asked;
    EXPECT_EQ(v->Scale().gamma, c.gamma) << c.asked;
  }
}

}  // namespace
}  // namespace orvanel::test
