// The vortex marks: ring colours by sign, the dark outline, the digits of larger charges, and
// nothing drawn outside the extent.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "render/Raster.h"
#include "render/VortexMarks.h"

namespace orvanel {
namespace {

// Every picture starts as this one colour, so any pixel that still has it was not drawn on.
constexpr Rgb kBackground = Grey(128);

template <int W, int H>
std::unique_ptr<Raster<W, H>> GreyPicture() {
  auto picture = std::make_unique<Raster<W, H>>();
  picture->Fill(kBackground);
  return picture;
}

// Along every direction out of the centre, some pixel between 3 and 5 pixels out has the
// ring's colour; the centre keeps its own, and the pixel just beyond the ring is dark.
template <int W, int H>
void ExpectRing(const Raster<W, H>& picture, const VortexMark& v, Rgb colour) {
  // The test checks 120 directions, 3 degrees apart. Along each one it tries radii 3, 3.25, and so
  // on up to 5, and stops at the first pixel in the ring's colour. At 0 degrees around (60.5,
  // 60.5), r = 3 looks near x = 63.5 on row 60.5, each passed through Round.
  for (int degrees = 0; degrees < 360; degrees += 3) {
    const double angle = degrees * kPi / 180.0;
    bool crossed = false;
    for (double r = 3.0; r <= 5.0 && !crossed; r += 0.25) {
      const int x = static_cast<int>(Round(v.x + r * std::cos(angle)));
      const int y = static_cast<int>(Round(v.y + r * std::sin(angle)));
      crossed = picture.Pixel(x, y) == colour;
    }
    EXPECT_TRUE(crossed) << "no ring pixel at " << degrees << " degrees around (" << v.x << ", "
                         << v.y << ")";
  }
  // The centre pixel is the floor of each coordinate. (60.5, 60.5) gives (60, 60), and (200, 30)
  // stays as it is. The fixed checks below sit on that pixel's row and column.
  const int cx = static_cast<int>(std::floor(v.x));
  const int cy = static_cast<int>(std::floor(v.y));
  EXPECT_EQ(picture.Pixel(cx, cy), kBackground) << "the centre stays visible";
  // One pixel past the ring radius to the right must be the outline colour. Exactly at the radius,
  // both to the right and below, must be the ring colour.
  EXPECT_EQ(picture.Pixel(cx + kVortexRingRadius + 1, cy), kVortexOutlineColour);
  EXPECT_EQ(picture.Pixel(cx + kVortexRingRadius, cy), colour);
  EXPECT_EQ(picture.Pixel(cx, cy + kVortexRingRadius), colour);
}

TEST(VortexMarks, RingsHaveTheColourOfTheirSign) {
  auto picture = GreyPicture<kFieldSize, kFieldSize>();
  // The charges are +1, -1 and +1, with both half-pixel and whole-pixel centres. The extent passed
  // in ends at the last column and row, so it covers the whole picture.
  const std::vector<VortexMark> vortices = {{60.5, 60.5, 1}, {120.5, 80.5, -1}, {200, 30, 1}};
  DrawVortexMarks(*picture, vortices, kFieldSize - 1, kFieldSize - 1);
  ExpectRing(*picture, vortices[0], kPositiveVortexColour);
  ExpectRing(*picture, vortices[1], kNegativeVortexColour);
  ExpectRing(*picture, vortices[2], kPositiveVortexColour);
  // (90, 70) is about 31 pixels from the first centre and 32 from the second, well clear of both
  // rings.
  EXPECT_EQ(picture->Pixel(90, 70), kBackground) << "between the marks";

  // The same ring must also come out on a picture of the legend's size.
  auto legend = GreyPicture<kLegendSize, kLegendSize>();
  const std::vector<VortexMark> centre = {{kLegendCentre, kLegendCentre, -1}};
  DrawVortexMarks(*legend, centre, kLegendSize - 1, kLegendSize - 1);
  ExpectRing(*legend, centre[0], kNegativeVortexColour);
}

// The pixels of the mark's colour further out than the ring, as text rows ('#' or '.').
std::vector<std::string> Label(const Raster<kFieldSize, kFieldSize>& picture, const VortexMark& v,
                               Rgb colour) {
  // Builds the bounding box of pixels in the mark's colour that lie more than one pixel past the
  // ring radius, which leaves the ring itself out. If no such pixel exists, top stays above bottom
  // and no rows come back.
  int left = kFieldSize, right = -1, top = kFieldSize, bottom = -1;
  for (int y = 0; y < kFieldSize; ++y)
    for (int x = 0; x < kFieldSize; ++x)
      if (picture.Pixel(x, y) == colour && std::hypot(x - v.x, y - v.y) > kVortexRingRadius + 1) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  std::vector<std::string> rows;
  for (int y = top; y <= bottom; ++y) {
    rows.emplace_back();
    // Inside the box, a pixel in the mark's colour is '#' and any other colour is '.'.
    for (int x = left; x <= right; ++x) rows.back() += picture.Pixel(x, y) == colour ? '#' : '.';
  }
  return rows;
}

TEST(VortexMarks, ChargesBeyondOneCarryTheirDigits) {
  struct Case {
    VortexMark vortex;
    std::vector<std::string> label;
  };
  // Each digit is 3 columns by 5 rows. For -12, the 1 and the 2 are separated by one blank column,
  // giving 7 columns. The expected rows hold the magnitude's digits only. Charges of +1 and -1
  // must draw nothing beyond the ring.
  const Case cases[] = {
      {{50.5, 50.5, 3}, {"###", "..#", "###", "..#", "###"}},
      {{50, 50, -7}, {"###", "..#", "..#", ".#.", ".#."}},
      {{100.5, 40.5, -12}, {".#..###", "##....#", ".#..###", ".#..#..", "###.###"}},
      {{50.5, 50.5, 1}, {}},
      {{50.5, 50.5, -1}, {}},
  };
  for (const Case& c : cases) {
    auto picture = GreyPicture<kFieldSize, kFieldSize>();
    const std::vector<VortexMark> one = {c.vortex};
    DrawVortexMarks(*picture, one, kFieldSize - 1, kFieldSize - 1);
    // The label colour follows the sign, as the ring colour does.
    const Rgb colour = c.vortex.charge > 0 ? kPositiveVortexColour : kNegativeVortexColour;
    EXPECT_EQ(Label(*picture, c.vortex, colour), c.label) << "charge " << c.vortex.charge;
  }
}

TEST(VortexMarks, NothingOutsideTheExtentChanges) {
  struct Case {
    int lastCol, lastRow;
    std::vector<VortexMark> vortices;
    bool marksInside;
  };
  // Among the centres are NaN coordinates, ±1e300, and negative positions; none may write outside
  // the extent.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The flag says whether some pixel inside the extent must change. With a 0 x 0 extent and a
  // charge-3 mark at (0, 0), no pixel may change.
  const Case cases[] = {
      {100, 90, {{98.5, 88.5, 3}, {0.5, 45, -1}, {50, 0, 2}, {101, 91, 1}}, true},
      {10, 10, {{5, 5, -25}, {12, 3, 1}}, true},
      {255, 0, {{128, 0.5, 4}}, true},
      {0, 0, {{0, 0, 3}}, false},
      {200,
       200,
       {{-3, -3, 5}, {1e300, 5, 1}, {nan, 5, -2}, {7, nan, 1}, {-1e300, -1e300, 2}},
       true},
  };
  for (const Case& c : cases) {
    auto picture = std::make_unique<FieldRaster>();
    for (int y = 0; y < kFieldSize; ++y)
      for (int x = 0; x < kFieldSize; ++x) picture->SetPixel(x, y, MakeRgb(x, y, 77));
    // A copy made before drawing, so every pixel can be compared afterwards.
    const auto before = std::make_unique<FieldRaster>(*picture);
    DrawVortexMarks(*picture, c.vortices, c.lastCol, c.lastRow);
    int changedInside = 0;
    int changedOutside = 0;
    std::string firstOutside;
    for (int y = 0; y < kFieldSize; ++y)
      for (int x = 0; x < kFieldSize; ++x) {
        if (picture->Pixel(x, y) == before->Pixel(x, y)) continue;
        // Inside means columns 0..lastCol and rows 0..lastRow, both ends included.
        if (x <= c.lastCol && y <= c.lastRow) {
          ++changedInside;
        } else if (changedOutside++ == 0) {
          firstOutside = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
      }
    EXPECT_EQ(changedOutside, 0) << "first at " << firstOutside << " outside columns 0.."
                                 << c.lastCol << ", rows 0.." << c.lastRow;
    EXPECT_EQ(changedInside > 0, c.marksInside) << c.lastCol << " x " << c.lastRow;
  }
}

}  // namespace
}  // namespace orvanel
