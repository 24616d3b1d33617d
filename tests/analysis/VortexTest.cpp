// The vortex finder on fields of known vortices made with the sample-field model, and its
// dark-rule text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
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

enum class Extra {
  kNone,
  kDarkBorder,         // amplitude 0 in a frame around the field
  kNoiseBeyondExtent,  // samples outside the extent hold phases that wind wildly
  kLegend,             // the legend instead of a generated field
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
  cases.push_back({"Legend", {}, Extra::kLegend, {{kLegendCentre, kLegendCentre, 1}}});
  return cases;
}

class FindsTheVorticesMade : public testing::TestWithParam<FieldCase> {};

TEST_P(FindsTheVorticesMade, AtTheirPlacesWithTheirCharges) {
  const FieldCase& c = GetParam();
  std::vector<Vortex> found;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  if (c.extra == Extra::kLegend) {
    auto legend = std::make_unique<LegendGrid>();
    BuildLegend(*legend);
    found = FindVortices(*legend, kLegendSize - 1, kLegendSize - 1);
  } else {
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
    found = FindVortices(shown->grid, shown->lastCol, shown->lastRow);
    scaleX = shown->scaleX;
    scaleY = shown->scaleY;
  }

  // Within one display pixel of where it was made.
  std::vector<bool> matched(found.size(), false);
  for (const Vortex& want : c.expected) {
    bool seen = false;
    for (std::size_t k = 0; k < found.size() && !seen; ++k) {
      const Vortex at = ToInputSamples(found[k], scaleX, scaleY);
      if (!matched[k] && at.charge == want.charge && std::abs(at.x - want.x) <= scaleX &&
          std::abs(at.y - want.y) <= scaleY)
        matched[k] = seen = true;
    }
    EXPECT_TRUE(seen) << "missing charge " << want.charge << " at (" << want.x << ", " << want.y
                      << "); found" << Describe(found);
  }
  EXPECT_EQ(found.size(), c.expected.size()) << "found" << Describe(found);
  for (std::size_t k = 1; k < found.size(); ++k)
    EXPECT_TRUE(found[k - 1].y < found[k].y ||
                (found[k - 1].y == found[k].y && found[k - 1].x <= found[k].x))
        << "not sorted by y, then x:" << Describe(found);
}

INSTANTIATE_TEST_SUITE_P(Fields, FindsTheVorticesMade, testing::ValuesIn(FieldCases()),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                           return info.param.name;
                         });

// One bright cell at the top-left of the field, its corners' phases given round the loop.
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
    } else {
      EXPECT_EQ(found, (std::vector<Vortex>{{0.5, 0.5, c.charge}})) << c.name << Describe(found);
    }
  }
}

// The phase steps around the edge of the extent, each edge taken in the direction of growing
// column or row and wrapped to [-120, 120), counter-clockwise on screen, in turns.
int WindingAroundExtent(const FieldGrid& grid, int lastCol, int lastRow) {
  auto phase = [&](int x, int y) { return grid[std::size_t(x)][std::size_t(y)].phase % 240; };
  auto step = [](int from, int to) {
    int d = to - from;
    if (d >= 120) d -= 240;
    if (d < -120) d += 240;
    return d;
  };
  int sum = 0;
  for (int y = 0; y < lastRow; ++y) sum += step(phase(0, y), phase(0, y + 1));
  for (int x = 0; x < lastCol; ++x) sum += step(phase(x, lastRow), phase(x + 1, lastRow));
  for (int y = 0; y < lastRow; ++y) sum -= step(phase(lastCol, y), phase(lastCol, y + 1));
  for (int x = 0; x < lastCol; ++x) sum -= step(phase(x, 0), phase(x + 1, 0));
  return sum / 240;
}

// Every cell that winds, in row order, then column order: the vortices of a field without dark
// samples, found cell by cell.
std::vector<Vortex> WindingCells(const FieldGrid& grid, int lastCol, int lastRow) {
  std::vector<Vortex> cells;
  for (int y = 0; y < lastRow; ++y)
    for (int x = 0; x < lastCol; ++x) {
      FieldGrid cell{};
      for (int dx = 0; dx < 2; ++dx)
        for (int dy = 0; dy < 2; ++dy)
          cell[std::size_t(dx)][std::size_t(dy)] = grid[std::size_t(x + dx)][std::size_t(y + dy)];
      if (const int charge = WindingAroundExtent(cell, 1, 1))
        cells.push_back({x + 0.5, y + 0.5, charge});
    }
  return cells;
}

// Scattered phases 0, 60, 120 and 180 (bytes 240 for some zeros) make many exact half-turn
// steps; the charges of the cells must still add up to the winding around them all. Inside a
// bright frame two samples wide, scattered dark samples make groups, none of them at the edge,
// so that the charges found, single and grouped, still add up to that winding.
TEST(VortexCells, ChargesAddUpToTheWindingAroundThem) {
  struct Case {
    int lastCol, lastRow;
    unsigned seed;
    bool darkInside;
  };
  const Case cases[] = {{40, 30, 1, false},     {255, 255, 7, false}, {17, 200, 12345, false},
                        {1, 60, 99, false},     {40, 30, 2, true},    {255, 255, 8, true},
                        {17, 200, 54321, true}, {5, 5, 3, true}};
  // One finder for every case and two rules: what a call leaves in its memory must not show.
  VortexFinder finder;
  for (const Case& c : cases) {
    auto grid = std::make_unique<FieldGrid>();
    unsigned state = c.seed;
    auto next = [&state](unsigned n) {
      state = state * 1103515245u + 12345u;
      return (state >> 16) % n;
    };
    constexpr std::uint8_t kAmplitudes[] = {0, 2, 30, 255};
    for (int x = 0; x <= c.lastCol; ++x)
      for (int y = 0; y <= c.lastRow; ++y) {
        const bool frame = x < 2 || y < 2 || x > c.lastCol - 2 || y > c.lastRow - 2;
        const std::uint8_t amplitude = c.darkInside && !frame ? kAmplitudes[next(4)] : 200;
        (*grid)[std::size_t(x)][std::size_t(y)] = {amplitude,
                                                   static_cast<std::uint8_t>(next(5) * 60)};
      }
    const std::vector<Vortex> found = FindVortices(*grid, c.lastCol, c.lastRow);
    EXPECT_EQ(finder.Find(*grid, c.lastCol, c.lastRow), found);
    const DarkRule wide{0.3, 21};
    EXPECT_EQ(finder.Find(*grid, c.lastCol, c.lastRow, wide),
              FindVortices(*grid, c.lastCol, c.lastRow, wide));
    int total = 0;
    for (const Vortex& v : found) {
      if (!c.darkInside) {
        EXPECT_EQ(std::abs(v.charge), 1) << "bright cells hold single charges";
      }
      EXPECT_TRUE(v.x > 0 && v.x < c.lastCol && v.y > 0 && v.y < c.lastRow) << v.x << ", " << v.y;
      total += v.charge;
    }
    EXPECT_GT(found.size(), 0u);
    EXPECT_EQ(total, WindingAroundExtent(*grid, c.lastCol, c.lastRow))
        << c.lastCol << " x " << c.lastRow << ", " << found.size() << " vortices";
    if (!c.darkInside) {
      EXPECT_EQ(found, WindingCells(*grid, c.lastCol, c.lastRow))
          << c.lastCol << " x " << c.lastRow;
    }
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end(),
                               [](const Vortex& a, const Vortex& b) {
                                 return a.y != b.y   ? a.y < b.y
                                        : a.x != b.x ? a.x < b.x
                                                     : a.charge < b.charge;
                               }))
        << c.lastCol << " x " << c.lastRow;
  }
}

// A ring of zero amplitude is dark whatever the rule; a rule that sees no other dark sample
// leaves the dark rings of a Laguerre-Gauss beam as pairs of unit vortices.
TEST(VortexRule, DecidesWhatIsDark) {
  struct Case {
    const char* name;
    int charge, radialOrder;
    DarkRule rule;
    bool oneAtCentre;
  };
  const Case cases[] = {
      {"zero amplitude in the core of charge 3", 3, 0, {0.0, 1}, true},
      {"default rule on charge 3", 3, 0, {}, true},
      {"default rule on a dark ring", 1, 1, {}, true},
      {"nothing but zeros is dark on a dark ring", 1, 1, {0.0, 1}, false},
      {"a window too small for the ring", 1, 1, {0.15, 3}, false},
  };
  for (const Case& c : cases) {
    FieldDescription field;
    field.beam = Beam::kLaguerreGauss;
    field.charge = c.charge;
    field.radialOrder = c.radialOrder;
    auto shown = Show(field);
    const std::vector<Vortex> found =
        FindVortices(shown->grid, shown->lastCol, shown->lastRow, c.rule);
    const bool oneAtCentre = found.size() == 1 && found[0].charge == c.charge &&
                             std::abs(found[0].x - 127.5) <= 1 && std::abs(found[0].y - 127.5) <= 1;
    EXPECT_EQ(oneAtCentre, c.oneAtCentre) << c.name << ": found" << Describe(found);
  }
}

TEST(VortexRule, ParsesFractionAndWindow) {
  struct Good {
    const char* text;
    double fraction;
    int window;
  };
  const Good good[] = {{"0.15", 0.15, DarkRule{}.window},
                       {"0.15,11", 0.15, 11},
                       {"0.2,15", 0.2, 15},
                       {"0,1", 0.0, 1},
                       {"1,63", 1.0, 63},
                       {".1,9", 0.1, 9}};
  for (const Good& g : good) {
    DarkRule rule{0.5, 3};
    std::string error;
    EXPECT_TRUE(ParseDarkRule(g.text, &rule, &error)) << g.text << ": " << error;
    EXPECT_EQ(rule.fraction, g.fraction) << g.text;
    EXPECT_EQ(rule.window, g.window) << g.text;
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
    DarkRule rule{0.5, 3};
    std::string error;
    EXPECT_FALSE(ParseDarkRule(b.text, &rule, &error)) << b.text;
    EXPECT_NE(error.find("\"" + std::string(b.text) + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(b.reason), std::string::npos) << error;
    EXPECT_EQ(rule.fraction, 0.5) << b.text;
    EXPECT_EQ(rule.window, 3) << b.text;
  }
}

// Arguments out of range: nothing is read outside the grid, and a rule is brought into range.
TEST(VortexRule, OutOfRangeArguments) {
  FieldDescription field;
  field.beam = Beam::kLaguerreGauss;
  field.charge = 2;
  field.radialOrder = 1;
  auto shown = Show(field);
  const ApSample* samples = shown->grid.front().data();
  EXPECT_TRUE(FindVortices(nullptr, kFieldSize, 255, 255).empty());
  EXPECT_TRUE(FindVortices(samples, 100, 10, 100).empty()) << "rows beyond the column stride";
  EXPECT_TRUE(FindVortices(samples, kFieldSize, 256, 10).empty()) << "beyond the display";
  EXPECT_TRUE(FindVortices(samples, kFieldSize, -1, 10).empty());
  EXPECT_TRUE(FindVortices(shown->grid, 0, 255).empty()) << "a single column has no cell";
  auto legend = std::make_unique<LegendGrid>();
  BuildLegend(*legend);
  EXPECT_TRUE(FindVortices(*legend, kLegendSize, 10).empty()) << "beyond the legend";

  const std::pair<DarkRule, DarkRule> equivalent[] = {{{std::nan(""), 11}, {0.0, 11}},
                                                      {{-1.0, 11}, {0.0, 11}},
                                                      {{2.0, 11}, {1.0, 11}},
                                                      {{0.15, 10}, {0.15, 11}},
                                                      {{0.15, 0}, {0.15, 1}},
                                                      {{0.15, -5}, {0.15, 1}},
                                                      {{0.15, 1000}, {0.15, kMaxDarkWindow}}};
  for (const auto& [given, meant] : equivalent)
    EXPECT_EQ(FindVortices(shown->grid, 255, 255, given),
              FindVortices(shown->grid, 255, 255, meant))
        << given.fraction << "," << given.window;
}

}  // namespace
}  // namespace orvanel
