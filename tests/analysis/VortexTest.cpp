// The vortex finder on fields of known vortices made with the sample-field model, through the
// display grid's 8-bit samples and through complex samples at full resolution; its threshold
// and the way it reads rows. (Its counts against an independent plaquette count are checked from
// NumPy, in tests/python.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/Vortices.h"
#include "cli/orvanel-field/FieldModel.h"
#include "model/FieldStore.h"
#include "model/Legend.h"
#include "model/Picking.h"

namespace orvanel {
namespace {

using fieldgen::Beam;
using fieldgen::FieldDescription;
using fieldgen::FieldModel;

std::string Describe(const std::vector<Vortex>& vortices) {
  std::ostringstream out;
  for (const Vortex& v : vortices) out << " (" << v.x << ", " << v.y << ") " << v.charge << ";";
  return vortices.empty() ? " none" : out.str();
}

// A field as the display holds it after a load: picked samples, extent, picking factors.
struct Shown {
  FieldGrid grid{};
  int lastCol = 0;
  int lastRow = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};

// The samples the display picks from a width x height field, with amplitudes scaled to the
// largest picked magnitude (for a field that fits, every sample is picked).
std::unique_ptr<Shown> Show(const FieldDescription& description) {
  auto shown = std::make_unique<Shown>();
  const AxisFit fitX = FitAxis(std::uint64_t(description.width));
  const AxisFit fitY = FitAxis(std::uint64_t(description.height));
  const auto pickX = PickedIndices(fitX, std::uint64_t(description.width));
  const auto pickY = PickedIndices(fitY, std::uint64_t(description.height));
  const FieldModel model(description);
  std::vector<std::complex<double>> values;
  double largest = 0.0;
  for (int x = 0; x <= fitX.last; ++x)
    for (int y = 0; y <= fitY.last; ++y) {
      values.push_back(model.At(int(pickX[std::size_t(x)]), int(pickY[std::size_t(y)])));
      largest = std::max(largest, std::abs(values.back()));
    }
  std::size_t k = 0;
  for (int x = 0; x <= fitX.last; ++x)
    for (int y = 0; y <= fitY.last; ++y)
      shown->grid[std::size_t(x)][std::size_t(y)] = fieldgen::ToSample(values[k++], largest);
  shown->lastCol = fitX.last;
  shown->lastRow = fitY.last;
  shown->scaleX = fitX.scale;
  shown->scaleY = fitY.scale;
  return shown;
}

// The model's own samples, every one of them, row by row.
std::vector<Vortex> FindAtFullResolution(const FieldDescription& description) {
  const FieldModel model(description);
  const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
    for (int x = 0; x < description.width; ++x) out[x] = model.At(x, int(row));
    return true;
  };
  std::vector<Vortex> found;
  EXPECT_TRUE(FindVortices(description.width, description.height, rows, {}, &found));
  return found;
}

enum class Extra {
  kNone,
  kFullResolution,     // a map's amplitude steps round the field around it to 0
  kDarkBorder,         // amplitude 0 in a frame around the field
  kNoiseBeyondExtent,  // samples outside the extent hold phases that wind wildly
};

struct FieldCase {
  std::string name;
  FieldDescription field;
  Extra extra = Extra::kNone;
  std::vector<Vortex> expected;  // in the input's own samples
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// The generator puts pixel i's centre at i + 0.5, so a vortex made at fraction X of n pixels sits
// at sample index X n - 0.5.
Vortex Made(const FieldDescription& field, const fieldgen::Vortex& v) {
  return {v.x * field.width - 0.5, v.y * field.height - 0.5, v.sign};
}

FieldCase VortexCase(std::string name, int width, int height, double waist,
                     std::vector<fieldgen::Vortex> vortices, Extra extra = Extra::kNone) {
  FieldCase c{std::move(name), {}, extra, {}};
  c.field.width = width;
  c.field.height = height;
  c.field.beam = Beam::kVortices;
  c.field.waist = waist;
  c.field.vortices = std::move(vortices);
  for (const fieldgen::Vortex& v : c.field.vortices) c.expected.push_back(Made(c.field, v));
  return c;
}

std::vector<FieldCase> FieldCases() {
  std::vector<FieldCase> cases;
  for (int sign : {1, -1}) {
    const std::string s = sign > 0 ? "Plus" : "Minus";
    cases.push_back(VortexCase("Single" + s + "AtCentre", 256, 256, 0.25, {{0.5, 0.5, sign}}));
    cases.push_back(
        VortexCase("Single" + s + "OnASample", 256, 256, 0.25, {{100.5 / 256, 140.5 / 256, sign}}));
    cases.push_back(VortexCase("Single" + s + "OffCentre", 256, 256, 0.25, {{0.31, 0.62, sign}}));
    cases.push_back(VortexCase("Single" + s + "FarOut", 256, 256, 0.4, {{0.8, 0.23, sign}}));
    cases.push_back(VortexCase("Single" + s + "InANarrowField", 200, 150, 0.25, {{0.4, 0.55, sign}},
                               Extra::kNoiseBeyondExtent));
  }
  cases.push_back(
      VortexCase("FourNarrow", 256, 256, 0.15,
                 {{0.42, 0.42, 1}, {0.58, 0.42, -1}, {0.42, 0.58, -1}, {0.58, 0.58, 1}}));
  cases.push_back(VortexCase("FourWide", 256, 256, 0.4,
                             {{0.3, 0.3, 1}, {0.7, 0.32, 1}, {0.28, 0.7, -1}, {0.72, 0.68, 1}}));
  cases.push_back(VortexCase("SixNarrow", 256, 256, 0.15,
                             {{0.4, 0.45, 1},
                              {0.6, 0.45, 1},
                              {0.5, 0.38, -1},
                              {0.5, 0.62, 1},
                              {0.4, 0.58, -1},
                              {0.6, 0.58, 1}}));
  cases.push_back(VortexCase("SixWide", 256, 256, 0.4,
                             {{0.25, 0.3, 1},
                              {0.5, 0.2, -1},
                              {0.75, 0.3, 1},
                              {0.25, 0.7, -1},
                              {0.5, 0.8, 1},
                              {0.75, 0.7, 1}}));
  // Two samples apart: the sampling resolves them, so neither may cancel the other.
  cases.push_back(VortexCase("DipoleTwoApart", 256, 256, 0.3,
                             {{120.5 / 256, 100.5 / 256, 1}, {122.5 / 256, 100.5 / 256, -1}},
                             Extra::kFullResolution));
  cases.push_back(VortexCase("ResampledFrom1000", 1000, 1000, 0.3,
                             {{0.3, 0.4, 1}, {0.62, 0.35, -1}, {0.5, 0.66, 1}}));
  cases.push_back(VortexCase("DarkBorder", 256, 256, 0.3,
                             {{0.35, 0.4, 1}, {0.65, 0.45, -1}, {0.5, 0.65, 1}},
                             Extra::kDarkBorder));
  for (int charge = -7; charge <= 7; ++charge)
    for (int p = 0; p <= 3; ++p) {
      FieldCase c{"LaguerreGauss_L" + std::string(charge < 0 ? "Minus" : "") +
                      std::to_string(std::abs(charge)) + "_P" + std::to_string(p),
                  {},
                  Extra::kNone,
                  {}};
      c.field.beam = Beam::kLaguerreGauss;
      c.field.charge = charge;
      c.field.radialOrder = p;
      if (charge != 0) c.expected.push_back({127.5, 127.5, charge});
      cases.push_back(c);
    }
  FieldCase gauss{"Gauss", {}, Extra::kNone, {}};
  cases.push_back(gauss);
  return cases;
}

// Each vortex expected is found once, within tolerance (in the input's samples) of where it was
// made, and nothing else is; the list is in order of y, then x.
void ExpectFound(const std::vector<Vortex>& found, const std::vector<Vortex>& expected,
                 double tolerance, float scaleX = 1.0f, float scaleY = 1.0f) {
  std::vector<bool> matched(found.size(), false);
  for (const Vortex& want : expected) {
    bool seen = false;
    for (std::size_t k = 0; k < found.size() && !seen; ++k) {
      const Vortex at = ToInputSamples(found[k], scaleX, scaleY);
      if (!matched[k] && at.charge == want.charge &&
          std::hypot(at.x - want.x, at.y - want.y) <= tolerance)
        matched[k] = seen = true;
    }
    EXPECT_TRUE(seen) << "missing charge " << want.charge << " at (" << want.x << ", " << want.y
                      << "); found" << Describe(found);
  }
  EXPECT_EQ(found.size(), expected.size()) << "found" << Describe(found);
  for (std::size_t k = 1; k < found.size(); ++k)
    EXPECT_TRUE(found[k - 1].y < found[k].y ||
                (found[k - 1].y == found[k].y && found[k - 1].x <= found[k].x))
        << "not sorted by y, then x:" << Describe(found);
}

class FindsTheVorticesMade : public testing::TestWithParam<FieldCase> {};

// On the display grid, as the window and orvanel-render see a field: within a display pixel.
TEST_P(FindsTheVorticesMade, OnTheDisplayedSamples) {
  const FieldCase& c = GetParam();
  if (c.extra == Extra::kFullResolution) GTEST_SKIP() << "no phase in a map's samples there";
  auto shown = Show(c.field);
  if (c.extra == Extra::kDarkBorder) {
    constexpr int kBorder = 12;
    for (int x = 0; x <= shown->lastCol; ++x)
      for (int y = 0; y <= shown->lastRow; ++y)
        if (x < kBorder || y < kBorder || x > shown->lastCol - kBorder ||
            y > shown->lastRow - kBorder)
          shown->grid[std::size_t(x)][std::size_t(y)].amplitude = 0;
  }
  if (c.extra == Extra::kNoiseBeyondExtent) {
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y)
        if (x > shown->lastCol || y > shown->lastRow)
          shown->grid[std::size_t(x)][std::size_t(y)] = {
              200, static_cast<std::uint8_t>((x * x * 7 + y * 13) % 256)};
  }
  const std::vector<Vortex> found = FindVortices(shown->grid, shown->lastCol, shown->lastRow);
  ExpectFound(found, c.expected, std::hypot(shown->scaleX, shown->scaleY), shown->scaleX,
              shown->scaleY);
}

// Every sample at full precision: within 0.05 of a sample.
TEST_P(FindsTheVorticesMade, AtFullResolution) {
  const FieldCase& c = GetParam();
  if (c.extra == Extra::kDarkBorder) GTEST_SKIP() << "a frame of zeros is a display-grid case";
  ExpectFound(FindAtFullResolution(c.field), c.expected, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Fields, FindsTheVorticesMade, testing::ValuesIn(FieldCases()),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                           return info.param.name;
                         });

TEST(VortexFields, TheLegendWindsOnceAroundItsCentre) {
  auto legend = std::make_unique<LegendGrid>();
  BuildLegend(*legend);
  const std::vector<Vortex> found = FindVortices(*legend, kLegendSize - 1, kLegendSize - 1);
  ExpectFound(found, {{kLegendCentre, kLegendCentre, 1}}, 1.0);
}

// Samples that carry no phase join the cells around them: a patch of exact zeros around a
// vortex counts as that vortex, one that reaches the edge of the field as nothing. (x + i y
// turns clockwise on screen, where y grows downwards: charge -1.)
TEST(VortexFields, ZerosJoinTheCellsAroundThem) {
  struct Case {
    const char* name;
    int zeroFrom, zeroTo;  // columns and rows of the zero patch
    std::vector<Vortex> expected;
  };
  const Case cases[] = {
      {"a patch around the vortex", 18, 22, {{20.3, 20.6, -1}}},
      {"a patch reaching the edge", 0, 22, {}},
  };
  for (const Case& c : cases) {
    const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
      for (int x = 0; x < 40; ++x) {
        const bool zero = x >= c.zeroFrom && x <= c.zeroTo && row >= c.zeroFrom && row <= c.zeroTo;
        out[x] = zero ? 0.0 : std::complex<double>(x - 20.3, double(row) - 20.6);
      }
      return true;
    };
    std::vector<Vortex> found;
    ASSERT_TRUE(FindVortices(40, 40, rows, {}, &found));
    ASSERT_EQ(found.size(), c.expected.size()) << c.name << ": found" << Describe(found);
    for (std::size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(found[k].charge, c.expected[k].charge) << c.name;
      EXPECT_NEAR(found[k].x, c.expected[k].x, 2.5) << c.name;
      EXPECT_NEAR(found[k].y, c.expected[k].y, 2.5) << c.name;
    }
  }
}

// One cell of the display grid, its corners' phases given round the loop.
TEST(VortexCells, ChargeIsTheWindingCounterClockwiseOnScreen) {
  struct Case {
    const char* name;
    std::uint8_t topLeft, bottomLeft, bottomRight, topRight;
    int charge;
  };
  const Case cases[] = {
      {"growing counter-clockwise", 0, 60, 120, 180, 1},
      {"growing clockwise", 0, 180, 120, 60, -1},
      {"like the legend: 0 below, 60 right, 120 above", 180, 0, 60, 120, 1},
      {"one turn lower from 240 up", 250, 70, 130, 190, 1},
      {"through 240 clockwise", 10, 250, 130, 70, -1},
      {"two half turns", 0, 120, 0, 120, 0},
  };
  for (const Case& c : cases) {
    auto grid = std::make_unique<FieldGrid>();
    (*grid)[0][0] = {255, c.topLeft};
    (*grid)[0][1] = {255, c.bottomLeft};
    (*grid)[1][1] = {255, c.bottomRight};
    (*grid)[1][0] = {255, c.topRight};
    const std::vector<Vortex> found = FindVortices(*grid, 1, 1);
    if (c.charge == 0) {
      EXPECT_TRUE(found.empty()) << c.name << ": found" << Describe(found);
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.name << ": found" << Describe(found);
    EXPECT_EQ(found[0].charge, c.charge) << c.name;
    EXPECT_TRUE(found[0].x >= 0.0 && found[0].x <= 1.0 && found[0].y >= 0.0 && found[0].y <= 1.0)
        << c.name << Describe(found);
  }
}

// The place of a single vortex is the zero of the planes fitted over its cell: exact for a
// linear field, and kept in the cell when the planes cross outside it.
TEST(VortexCells, PlaceIsTheZeroOfThePlanesOverTheCell) {
  struct Case {
    double x0, y0;  // the zero of (x - x0) + i (y - y0) * 0.4
    double x, y;    // where it is found
  };
  const Case cases[] = {{3.25, 2.75, 3.25, 2.75}, {3.9, 2.05, 3.9, 2.05}, {3.0, 2.5, 3.0, 2.5}};
  for (const Case& c : cases) {
    const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
      for (int x = 0; x < 8; ++x) out[x] = {x - c.x0, (double(row) - c.y0) * 0.4};
      return true;
    };
    std::vector<Vortex> found;
    ASSERT_TRUE(FindVortices(8, 6, rows, {}, &found));
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_NEAR(found[0].x, c.x, 1e-12);
    EXPECT_NEAR(found[0].y, c.y, 1e-12);
  }
}

// A weak vortex beside a bright spot: (w - v) (eps + exp(-|w - c|^2 / 2)), the spot 5 samples
// off. Its cell's brightest corner is about eps / 7 of the brightest sample within 5 samples.
TEST(VortexThreshold, DropsVorticesInFaintSurroundings) {
  struct Case {
    VortexThreshold threshold;
    bool kept;
  };
  const Case cases[] = {{{0.0, 11}, true},
                        {{0.001, 11}, true},
                        {{0.01, 11}, false},
                        {{0.01, 3}, true},  // the spot is beyond the window
                        {{0.9, 1}, true}};  // the window is the cell itself
  constexpr double kEps = 0.02;
  const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
    for (int x = 0; x < 32; ++x) {
      const std::complex<double> w(x, double(row));
      const double spot = std::exp(-std::norm(w - std::complex<double>(20.4, 15.3)) / 2.0);
      out[x] = (w - std::complex<double>(15.4, 15.3)) * (kEps + spot);
    }
    return true;
  };
  for (const Case& c : cases) {
    std::vector<Vortex> found;
    ASSERT_TRUE(FindVortices(32, 32, rows, c.threshold, &found));
    EXPECT_EQ(found.size(), c.kept ? 1u : 0u)
        << c.threshold.minAmplitude << "," << c.threshold.window << ": found" << Describe(found);
  }
}

TEST(VortexThreshold, ParsesFractionAndWindow) {
  struct Good {
    const char* text;
    double fraction;
    int window;
  };
  const Good good[] = {{"0.15", 0.15, VortexThreshold{}.window},
                       {"0.15,11", 0.15, 11},
                       {"0.2,15", 0.2, 15},
                       {"0,1", 0.0, 1},
                       {"1,63", 1.0, 63},
                       {".1,9", 0.1, 9}};
  for (const Good& g : good) {
    VortexThreshold threshold{0.5, 3};
    std::string error;
    EXPECT_TRUE(ParseVortexThreshold(g.text, &threshold, &error)) << g.text << ": " << error;
    EXPECT_EQ(threshold.minAmplitude, g.fraction) << g.text;
    EXPECT_EQ(threshold.window, g.window) << g.text;
  }
  struct Bad {
    const char* text;
    const char* reason;  // a word the message must hold
  };
  const Bad bad[] = {{"", "fraction"},        {"abc", "fraction"},   {"1.5", "fraction"},
                     {"-0.1", "fraction"},    {"nan", "fraction"},   {"0.15 ", "fraction"},
                     {"0.15,", "window"},     {",11", "fraction"},   {"0.15,10", "odd"},
                     {"0.15,0", "window"},    {"0.15,65", "window"}, {"0.15,11,3", "window"},
                     {"0.15;11", "fraction"}, {"0.15,x", "window"},  {"1e-400,11", "fraction"}};
  for (const Bad& b : bad) {
    VortexThreshold threshold{0.5, 3};
    std::string error;
    EXPECT_FALSE(ParseVortexThreshold(b.text, &threshold, &error)) << b.text;
    EXPECT_NE(error.find("\"" + std::string(b.text) + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(b.reason), std::string::npos) << error;
    EXPECT_EQ(threshold.minAmplitude, 0.5) << b.text;
    EXPECT_EQ(threshold.window, 3) << b.text;
  }
}

// Arguments out of range: nothing is read outside the grid, and a threshold is brought into
// range.
TEST(VortexThreshold, OutOfRangeArguments) {
  FieldDescription field;
  field.beam = Beam::kVortices;
  field.vortices = {{0.3, 0.4, 1}, {0.7, 0.6, -1}};
  auto shown = Show(field);
  const ApSample* samples = shown->grid.front().data();
  EXPECT_TRUE(FindVortices(nullptr, kFieldSize, kFieldSize, 255, 255).empty());
  EXPECT_TRUE(FindVortices(samples, kFieldSize, 100, 10, 100).empty())
      << "rows beyond the column stride";
  EXPECT_TRUE(FindVortices(samples, kFieldSize, kFieldSize, 256, 10).empty()) << "beyond the grid";
  EXPECT_TRUE(FindVortices(shown->grid, 256, 10).empty()) << "beyond the grid";
  EXPECT_TRUE(FindVortices(samples, kFieldSize, kFieldSize, -1, 10).empty());
  EXPECT_TRUE(FindVortices(shown->grid, 0, 255).empty()) << "a single column has no cell";
  auto legend = std::make_unique<LegendGrid>();
  BuildLegend(*legend);
  EXPECT_TRUE(FindVortices(*legend, kLegendSize, 10).empty()) << "beyond the legend";

  const std::pair<VortexThreshold, VortexThreshold> equivalent[] = {
      {{std::nan(""), 11}, {0.0, 11}},
      {{-1.0, 11}, {0.0, 11}},
      {{2.0, 11}, {1.0, 11}},
      {{0.15, 10}, {0.15, 11}},
      {{0.15, 0}, {0.15, 1}},
      {{0.15, -5}, {0.15, 1}},
      {{0.15, 1000}, {0.15, kMaxVortexWindow}}};
  for (const auto& [given, meant] : equivalent)
    EXPECT_EQ(FindVortices(shown->grid, 255, 255, given),
              FindVortices(shown->grid, 255, 255, meant))
        << given.minAmplitude << "," << given.window;
}

// The rows are read once each, in order; then only those around a high-order core again. A
// reader that stops the search leaves nothing found. One finder for every case: what a search
// leaves in its memory must not show in the next.
TEST(VortexRows, ReadOnceInOrderAndAgainOnlyAroundCores) {
  FieldDescription lg;
  lg.width = 120;
  lg.height = 100;
  lg.beam = Beam::kLaguerreGauss;
  lg.charge = 4;
  lg.waist = 0.2;
  const FieldModel model(lg);
  VortexFinder finder;
  for (std::int64_t stopAt : {-1, 0, 57, 99}) {
    std::vector<std::int64_t> asked;
    const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
      asked.push_back(row);
      for (int x = 0; x < lg.width; ++x) out[x] = model.At(x, int(row));
      return row != stopAt;
    };
    const bool searched = finder.Find(lg.width, lg.height, rows, {});
    if (stopAt >= 0) {
      EXPECT_FALSE(searched) << stopAt;
      EXPECT_TRUE(finder.Found().empty()) << stopAt;
      EXPECT_EQ(asked.back(), stopAt);
      continue;
    }
    ASSERT_TRUE(searched);
    ASSERT_EQ(finder.Found().size(), 1u) << Describe(finder.Found());
    EXPECT_EQ(finder.Found()[0].charge, 4);
    EXPECT_NEAR(finder.Found()[0].x, 59.5, 0.05);
    EXPECT_NEAR(finder.Found()[0].y, 49.5, 0.05);
    ASSERT_GE(asked.size(), std::size_t(lg.height));
    for (std::int64_t r = 0; r < lg.height; ++r) EXPECT_EQ(asked[std::size_t(r)], r);
    for (std::size_t k = std::size_t(lg.height); k < asked.size(); ++k)
      EXPECT_LE(std::abs(double(asked[k]) - 49.5), 8.0) << "row " << asked[k] << " read again";
  }
}

// The rows around several high-order cores are read again once each, in order, however the
// cores' surroundings overlap.
TEST(VortexRows, RowsAroundCoresAreReadAgainOnceEach) {
  struct Core {
    double x, y;
    int charge;
  };
  const std::vector<Core> cores = {{40.3, 70.4, 3}, {150.6, 73.2, -2}, {100.2, 120.7, 4}};
  constexpr int kWidth = 200;
  constexpr int kHeight = 160;
  auto at = [&](int x, int y) {
    std::complex<double> z = std::exp(-((x - 100.0) * (x - 100.0) + (y - 80.0) * (y - 80.0)) / 2e4);
    for (const Core& c : cores) {
      const std::complex<double> d(x - c.x, y - c.y);
      // Counter-clockwise on screen, where y grows downwards.
      z *= std::pow(c.charge > 0 ? std::conj(d) : d, std::abs(c.charge));
    }
    return z;
  };
  std::vector<std::int64_t> asked;
  const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
    asked.push_back(row);
    for (int x = 0; x < kWidth; ++x) out[x] = at(x, int(row));
    return true;
  };
  VortexFinder finder;
  ASSERT_TRUE(finder.Find(kWidth, kHeight, rows, {}));
  std::vector<Vortex> expected;
  for (const Core& c : cores) expected.push_back({c.x, c.y, c.charge});
  // The other cores' factors tilt each one's surroundings by a tenth of a sample.
  ExpectFound(finder.Found(), expected, 0.15);
  ASSERT_GT(asked.size(), std::size_t(kHeight));
  for (std::size_t k = std::size_t(kHeight) + 1; k < asked.size(); ++k)
    EXPECT_GT(asked[k], asked[k - 1]) << "row " << asked[k] << " read again out of order";
}

// The finder's shortcuts (single cells placed eight at a time, cores looked for around many
// seeds on two threads) list what one step at a time lists, bit for bit: in a dense speckle
// (cells of all four kinds of fit, batches that leave vectors part full), near the edges, at the
// smallest and largest scales of the samples, among zero samples, and in noise, where thousands
// of seeds are shared out and some lie in cores found from seeds in the other half.
TEST(VortexFinderShortcuts, ListWhatOneStepAtATimeLists) {
  constexpr int width = 301;
  constexpr int height = 257;
  std::vector<std::complex<double>> speckle(std::size_t(width) * height);
  unsigned state = 99;
  auto uniform = [&state] {
    state = state * 1103515245u + 12345u;
    return double((state >> 8) & 0xFFFF) / 65536.0;
  };
  // A sum of plane waves of random directions: about one vortex in every ten samples.
  for (int w = 0; w < 24; ++w) {
    const double angle = 2.0 * std::numbers::pi * uniform();
    const double k = 0.5 + 1.5 * uniform();
    const double phase = 2.0 * std::numbers::pi * uniform();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        speckle[std::size_t(y) * width + std::size_t(x)] +=
            std::polar(1.0, k * (std::cos(angle) * x + std::sin(angle) * y) + phase);
  }
  // Noise: a vortex in about every three samples, nearly every one a seed.
  std::vector<std::complex<double>> noise(speckle.size());
  for (auto& z : noise) {
    const double re = uniform() - 0.5;
    z = {re, uniform() - 0.5};
  }
  const std::vector<std::pair<std::string, std::function<std::complex<double>(int, int)>>> cases = {
      {"noise", [&](int x, int y) { return noise[std::size_t(y) * width + std::size_t(x)]; }},
      {"speckle", [&](int x, int y) { return speckle[std::size_t(y) * width + std::size_t(x)]; }},
      {"tiny",
       [&](int x, int y) { return 1e-300 * speckle[std::size_t(y) * width + std::size_t(x)]; }},
      {"huge",
       [&](int x, int y) { return 1e300 * speckle[std::size_t(y) * width + std::size_t(x)]; }},
      {"with zeros", [&](int x, int y) {
         return (x * 7 + y * 3) % 11 == 0 ? 0.0 : speckle[std::size_t(y) * width + std::size_t(x)];
       }}};
  for (const auto& field : cases) {
    const std::string& name = field.first;
    const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
      for (int x = 0; x < width; ++x) out[x] = field.second(x, int(row));
      return true;
    };
    std::vector<Vortex> shortcuts;
    std::vector<Vortex> oneStep;
    ASSERT_TRUE(FindVortices(width, height, rows, {}, &shortcuts)) << name;
    FindVorticesOneStepAtATime(true);
    const bool found = FindVortices(width, height, rows, {}, &oneStep);
    FindVorticesOneStepAtATime(false);
    ASSERT_TRUE(found) << name;
    ASSERT_GT(oneStep.size(), 1000u) << name;
    ASSERT_EQ(shortcuts.size(), oneStep.size()) << name;
    const auto differ = std::mismatch(shortcuts.begin(), shortcuts.end(), oneStep.begin());
    EXPECT_TRUE(differ.first == shortcuts.end())
        << name << ": vortex " << differ.first - shortcuts.begin() << " (" << differ.first->x
        << ", " << differ.first->y << ") " << differ.first->charge << " against ("
        << differ.second->x << ", " << differ.second->y << ") " << differ.second->charge;
  }
}

// A large field's two bands, searched side by side, list exactly what one band over the whole
// field lists: where the seam can lie below the middle, where a line of zeros or a dark stripe
// pushes it down, where it cannot lie at all, with a threshold, with a core on the middle, and
// with a band of noise, whose many cores are refined in two halves at once. A reader that stops
// in either band leaves nothing found.
TEST(VortexRows, TwoBandsListWhatOneDoes) {
  constexpr int n = 1024;
  // A speckle-like field: a sum of plane waves of random directions and phases, each the product
  // of a wave along x and one along y.
  constexpr int kWaves = 16;
  std::vector<std::complex<double>> alongX(std::size_t(kWaves) * n);
  std::vector<std::complex<double>> alongY(std::size_t(kWaves) * n);
  unsigned state = 12345;
  auto uniform = [&state] {
    state = state * 1103515245u + 12345u;
    return double((state >> 8) & 0xFFFF) / 65536.0;
  };
  for (int w = 0; w < kWaves; ++w) {
    const double angle = 2.0 * std::numbers::pi * uniform();
    const double k = 0.3 + 0.6 * uniform();
    const double phase = 2.0 * std::numbers::pi * uniform();
    for (int i = 0; i < n; ++i) {
      alongX[std::size_t(w) * n + std::size_t(i)] =
          std::polar(1.0, k * std::cos(angle) * i + phase);
      alongY[std::size_t(w) * n + std::size_t(i)] = std::polar(1.0, k * std::sin(angle) * i);
    }
  }
  auto speckle = [&](int x, int y) {
    std::complex<double> sum = 0.0;
    for (int w = 0; w < kWaves; ++w)
      sum +=
          alongX[std::size_t(w) * n + std::size_t(x)] * alongY[std::size_t(w) * n + std::size_t(y)];
    return sum;
  };
  struct Case {
    std::string name;
    std::function<std::complex<double>(int, int)> at;
    VortexThreshold threshold;
  };
  const std::vector<Case> cases = {
      {"speckle", speckle, {}},
      {"with a threshold", speckle, {0.2, 9}},
      {"a line of zeros down the field",
       [](int x, int y) { return (x - 500.25) * std::complex<double>(x - 200.3, y - 300.7); },
       {}},
      {"a line of zeros along the middle",
       [&](int x, int y) { return (y - 512.25) * speckle(x, y); },
       {}},
      {"a dark stripe over the middle",
       [&](int x, int y) { return std::abs(y - 515) < 6 ? 0.0 : speckle(x, y); },
       {}},
      {"a vortex in a dark disc on the middle",
       [](int x, int y) {
         const std::complex<double> z(x - 600.3, y - 514.2);
         return std::abs(z) < 4.0 ? 0.0 : z;
       },
       {}},
      {"the lower half dark", [&](int x, int y) { return y > 500 ? 0.0 : speckle(x, y); }, {}},
      {"a band of noise, cores refined on two threads",
       [&](int x, int y) {
         if (y < 400 || y >= 464) return speckle(x, y);
         const double re = uniform() - 0.5;
         return std::complex<double>(re, uniform() - 0.5);
       },
       {}},
      {"a core of charge 5 on the middle",
       [&](int x, int y) {
         return std::pow(std::complex<double>(x - 600.3, y - 511.6), 5) *
                std::exp(-((x - 600.3) * (x - 600.3) + (y - 511.6) * (y - 511.6)) / 2e5);
       },
       {}},
  };
  VortexFinder one;
  VortexFinder two;
  for (const Case& c : cases) {
    std::vector<std::complex<double>> field(std::size_t(n) * n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) field[std::size_t(y) * n + std::size_t(x)] = c.at(x, y);
    const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
      std::copy_n(field.data() + row * n, n, out);
      return true;
    };
    ASSERT_TRUE(one.Find(n, n, rows, c.threshold, RowAccess::kInOrder)) << c.name;
    ASSERT_TRUE(two.Find(n, n, rows, c.threshold, RowAccess::kConcurrent)) << c.name;
    ASSERT_FALSE(one.Found().empty()) << c.name;
    ASSERT_EQ(one.Found().size(), two.Found().size()) << c.name;
    for (std::size_t k = 0; k < one.Found().size(); ++k) {
      const Vortex& a = one.Found()[k];
      const Vortex& b = two.Found()[k];
      ASSERT_TRUE(a.x == b.x && a.y == b.y && a.charge == b.charge)
          << c.name << ": vortex " << k << " (" << a.x << ", " << a.y << ") " << a.charge
          << " against (" << b.x << ", " << b.y << ") " << b.charge;
    }
    if (c.name != "speckle") continue;
    for (std::int64_t stopAt : {100, 700, 1023}) {
      const ComplexRowReader stopping = [&](std::int64_t row, std::complex<double>* out) {
        std::copy_n(field.data() + row * n, n, out);
        return row != stopAt;
      };
      EXPECT_FALSE(two.Find(n, n, stopping, {}, RowAccess::kConcurrent)) << stopAt;
      EXPECT_TRUE(two.Found().empty()) << stopAt;
    }
  }
}

}  // namespace
}  // namespace orvanel
