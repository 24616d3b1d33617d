// Profiles along a line: the interpolated values against fields whose values between the samples
// are known, the averaging across a wide line, the phase unwrapping, the rows read, and the lines
// refused. (The comparison with SciPy's interpolation and NumPy's unwrapping is in tests/python.)

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/Profile.h"
#include "model/Types.h"

namespace orvanel {
namespace {

using Field = std::function<std::complex<double>(double x, double y)>;

// A reader of the field's values at whole sample positions, keeping a log of what it was asked.
struct LoggedReader {
  struct Read {
    std::int64_t row;
    std::int64_t firstCol;
    std::int64_t count;
  };
  Field field;
  std::int64_t width = 0;
  std::vector<Read> reads;

  ComplexSpanReader Reader() {
    return [this](std::int64_t row, std::int64_t firstCol, std::int64_t count,
                  std::complex<double>* out) {
      EXPECT_GE(firstCol, 0);
      EXPECT_LE(firstCol + count, width);
      reads.push_back({row, firstCol, count});
      for (std::int64_t i = 0; i < count; ++i) out[i] = field(double(firstCol + i), double(row));
      return true;
    };
  }
};

std::vector<ProfileSample> Measure(const Field& field, std::int64_t width, std::int64_t height,
                                   const ProfileLine& line) {
  LoggedReader reader{field, width, {}};
  std::vector<ProfileSample> samples;
  std::string error;
  EXPECT_TRUE(MeasureProfile(width, height, line, reader.Reader(), &samples, &error)) << error;
  return samples;
}

// Bilinear interpolation is exact on a field bilinear in x and y, wherever the line runs.
std::complex<double> Bilinear(double x, double y) {
  return {0.3 + 0.02 * x - 0.015 * y + 0.001 * x * y, -0.2 + 0.01 * x + 0.03 * y - 0.0005 * x * y};
}

struct LineCase {
  const char* name;
  std::int64_t width;
  std::int64_t height;
  ProfileLine line;
  std::int64_t expectedCount;
};

class ProfileLines : public testing::TestWithParam<LineCase> {};

TEST_P(ProfileLines, FollowTheFieldBetweenTheSamples) {
  const LineCase& c = GetParam();
  const std::vector<ProfileSample> samples = Measure(Bilinear, c.width, c.height, c.line);
  ASSERT_EQ(std::int64_t(samples.size()), c.expectedCount);
  // Both ends are samples of the profile.
  EXPECT_EQ(samples.front().x, c.line.x0);
  EXPECT_EQ(samples.front().y, c.line.y0);
  EXPECT_EQ(samples.back().x, c.line.x1);
  EXPECT_EQ(samples.back().y, c.line.y1);
  const double length = std::hypot(c.line.x1 - c.line.x0, c.line.y1 - c.line.y0);
  EXPECT_DOUBLE_EQ(samples.back().s, length);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const ProfileSample& p = samples[k];
    const std::complex<double> z = Bilinear(p.x, p.y);
    EXPECT_NEAR(p.amplitude, std::abs(z), 1e-12) << "sample " << k;
    EXPECT_NEAR(p.intensity, std::norm(z), 1e-12) << "sample " << k;
    EXPECT_NEAR(p.phase, std::arg(z), 1e-12) << "sample " << k;
    if (k > 0) {
      EXPECT_GT(p.s, samples[k - 1].s);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProfileLines,
    testing::Values(LineCase{"across", 40, 30, {2.0, 7.0, 37.0, 7.0}, 36},
                    LineCase{"down", 40, 30, {5.5, 0.0, 5.5, 29.0}, 30},
                    LineCase{"diagonal", 40, 30, {1.25, 2.5, 33.75, 27.0}, 42},
                    LineCase{"upwards_to_the_left", 40, 30, {39.0, 29.0, 0.0, 0.0}, 50},
                    LineCase{"to_the_far_corner", 40, 30, {0.0, 0.0, 39.0, 29.0}, 50},
                    LineCase{"given_count", 40, 30, {3.0, 4.0, 13.0, 24.0, 1, 7}, 7},
                    LineCase{"one_row", 50, 1, {0.0, 0.0, 49.0, 0.0}, 50},
                    LineCase{"one_column", 1, 50, {0.0, 49.0, 0.0, 3.5}, 47},
                    LineCase{"single_sample", 1, 1, {0.0, 0.0, 0.0, 0.0}, 1}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The row-by-row sweep against the plain computation, point by point, on random lines of every
// slope and width over a noisy field (no sample predicts another), fields of one row or column
// among them: a point the sweep missed in a row, or took twice, shows.
std::complex<double> Noise(double x, double y) {
  const auto hash = [](double v) { return std::sin(v * 12.9898 + 78.233) * 43758.5453; };
  const double a = hash(x * 1.3 + y * 7.1);
  const double b = hash(x * 5.7 - y * 2.3);
  return {a - std::floor(a) - 0.5, b - std::floor(b) - 0.5};
}

std::complex<double> Direct(std::int64_t width, std::int64_t height, double x, double y,
                            bool nearest) {
  if (nearest) return Noise(double(Round(x)), double(Round(y)));
  const double i = width == 1 ? 0.0 : std::min(std::floor(x), double(width - 2));
  const double j = height == 1 ? 0.0 : std::min(std::floor(y), double(height - 2));
  const double fx = x - i;
  const double fy = y - j;
  auto at = [&](double c, double r) {
    return c < double(width) && r < double(height) ? Noise(c, r) : std::complex<double>();
  };
  return (at(i, j) * (1 - fx) + at(i + 1, j) * fx) * (1 - fy) +
         (at(i, j + 1) * (1 - fx) + at(i + 1, j + 1) * fx) * fy;
}

TEST(Profile, SweepMatchesThePointByPointComputation) {
  std::uint64_t state = 12345;
  auto uniform = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state >> 11) / double(1ULL << 53);
  };
  for (int trial = 0; trial < 400; ++trial) {
    const std::int64_t width = trial % 10 == 0 ? 1 : 1 + std::int64_t(uniform() * 60);
    const std::int64_t height = trial % 10 == 1 ? 1 : 1 + std::int64_t(uniform() * 60);
    ProfileLine line{uniform() * double(width - 1), uniform() * double(height - 1),
                     uniform() * double(width - 1), uniform() * double(height - 1)};
    // Some ends on whole samples and on the far edges, where the interpolation changes cell.
    if (trial % 4 == 0) line.x1 = double(width - 1), line.y0 = std::floor(line.y0);
    if (line.x0 != line.x1 || line.y0 != line.y1) line.width = 1 + int(uniform() * 6);
    if (trial % 3 == 0) line.count = 1 + std::int64_t(uniform() * 30);
    if (trial % 5 == 0) line.interpolation = ProfileInterpolation::kNearest;
    const bool nearest = line.interpolation == ProfileInterpolation::kNearest;
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::vector<ProfileSample> samples = Measure(Noise, width, height, line);
    ASSERT_EQ(std::int64_t(samples.size()), ProfileSampleCount(line));
    const double length = std::hypot(line.x1 - line.x0, line.y1 - line.y0);
    const double nx = length > 0 ? -(line.y1 - line.y0) / length : 0.0;
    const double ny = length > 0 ? (line.x1 - line.x0) / length : 0.0;
    for (const ProfileSample& p : samples) {
      std::complex<double> sum;
      int points = 0;
      for (int j = 0; j < line.width; ++j) {
        const double o = double(j) - double(line.width - 1) / 2.0;
        const double x = p.x + o * nx;
        const double y = p.y + o * ny;
        if (x < 0 || y < 0 || x > double(width - 1) || y > double(height - 1)) continue;
        sum += Direct(width, height, x, y, nearest);
        ++points;
      }
      // An even number of points straddles the line, and along a field one sample wide none of
      // them is inside: the value on the line.
      if (points == 0) {
        sum = Direct(width, height, p.x, p.y, nearest);
        points = 1;
      }
      const std::complex<double> z = sum / double(points);
      ASSERT_NEAR(p.amplitude, std::abs(z), 1e-12) << "at (" << p.x << ", " << p.y << ")";
      if (std::abs(z) > 1e-9) {
        ASSERT_NEAR(std::remainder(p.phase - std::arg(z), 2 * kPi), 0, 1e-9);
      }
    }
  }
}

TEST(Profile, NearestTakesTheSampleNearestEachPoint) {
  ProfileLine line{1.0, 2.0, 20.0, 11.0};
  line.interpolation = ProfileInterpolation::kNearest;
  const std::vector<ProfileSample> samples = Measure(Bilinear, 24, 16, line);
  ASSERT_EQ(samples.size(), 22u);
  for (const ProfileSample& p : samples) {
    const std::complex<double> z = Bilinear(double(Round(p.x)), double(Round(p.y)));
    EXPECT_EQ(p.amplitude, std::abs(z)) << p.x << ", " << p.y;
    EXPECT_EQ(p.phase, std::arg(z)) << p.x << ", " << p.y;
  }
}

// A phase ramp across a wide line: the complex mean of w points on the ramp has the amplitude of
// the Dirichlet kernel, |sum exp(i a o)| / w, not 1 as a mean of amplitudes would. Near the
// field's edge the points outside are left out of the mean.
struct WideCase {
  const char* name;
  double y;
  int width;
  double amplitude;
  double phase;
};

class WideLines : public testing::TestWithParam<WideCase> {};

constexpr double kRamp = 0.7;  // radians per sample down the field

TEST_P(WideLines, AverageComplexValuesAcross) {
  const WideCase& c = GetParam();
  const Field ramp = [](double, double y) { return std::polar(1.0, kRamp * y); };
  ProfileLine line{2.0, c.y, 20.0, c.y};
  line.width = c.width;
  for (const ProfileSample& p : Measure(ramp, 24, 16, line)) {
    EXPECT_NEAR(p.amplitude, c.amplitude, 1e-12) << "at x " << p.x;
    EXPECT_NEAR(p.phase, c.phase, 1e-12) << "at x " << p.x;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wide, WideLines,
    testing::Values(
        WideCase{"one", 8.0, 1, 1.0, 8.0 * kRamp - 2.0 * kPi},
        WideCase{"three", 8.0, 3, (1.0 + 2.0 * std::cos(kRamp)) / 3.0, 8.0 * kRamp - 2.0 * kPi},
        WideCase{"five", 8.0, 5, (1.0 + 2.0 * std::cos(kRamp) + 2.0 * std::cos(2 * kRamp)) / 5.0,
                 8.0 * kRamp - 2.0 * kPi},
        // Points at y -1 are outside: the mean of rows 0 and 1 alone.
        WideCase{"edge_three", 0.0, 3, std::cos(kRamp / 2.0), kRamp / 2.0}),
    [](const testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

TEST(Profile, EvenWidthAlongAFieldOneSampleWideIsTheLineItself) {
  ProfileLine line{0.0, 1.0, 0.0, 9.0};
  line.width = 2;
  const std::vector<ProfileSample> samples = Measure(Bilinear, 1, 12, line);
  ASSERT_EQ(samples.size(), 9u);
  for (const ProfileSample& p : samples)
    EXPECT_NEAR(p.amplitude, std::abs(Bilinear(0.0, p.y)), 1e-12) << "at y " << p.y;
}

TEST(Profile, UnwrapsAPhaseRampAlongTheLine) {
  // 0.9 pi a sample: the wrapped phase jumps by a turn nearly every step, the unwrapped one
  // follows the ramp.
  const double slope = 0.9 * kPi;
  const Field ramp = [slope](double x, double) { return std::polar(2.0, slope * x); };
  const std::vector<ProfileSample> samples = Measure(ramp, 64, 4, {0.0, 1.0, 63.0, 1.0});
  ASSERT_EQ(samples.size(), 64u);
  for (const ProfileSample& p : samples) {
    EXPECT_NEAR(p.phaseUnwrapped, slope * p.x, 1e-9) << "at x " << p.x;
    EXPECT_GT(p.phase, -kPi);
    EXPECT_LE(p.phase, kPi);
  }
}

TEST(Profile, PhaseOfMinusOneIsPi) {
  const Field minusOne = [](double, double) { return std::complex<double>(-1.0, -0.0); };
  const std::vector<ProfileSample> samples = Measure(minusOne, 4, 4, {0.0, 0.0, 3.0, 0.0});
  for (const ProfileSample& p : samples) {
    EXPECT_EQ(p.phase, kPi);
    EXPECT_EQ(p.phaseUnwrapped, kPi);
  }
}

// Only the rows the line's band touches are read, each once, upwards, and each only across the
// columns it is needed in.
struct RowsCase {
  const char* name;
  ProfileLine line;
  std::int64_t firstRow;
  std::int64_t lastRow;
  std::int64_t widestSpan;
};

class RowsRead : public testing::TestWithParam<RowsCase> {};

TEST_P(RowsRead, OnlyThoseTheLineCrosses) {
  const RowsCase& c = GetParam();
  LoggedReader reader{Bilinear, 1000, {}};
  std::vector<ProfileSample> samples;
  std::string error;
  ASSERT_TRUE(MeasureProfile(1000, 800, c.line, reader.Reader(), &samples, &error)) << error;
  ASSERT_FALSE(reader.reads.empty());
  EXPECT_EQ(reader.reads.front().row, c.firstRow);
  EXPECT_EQ(reader.reads.back().row, c.lastRow);
  for (std::size_t i = 1; i < reader.reads.size(); ++i)
    EXPECT_GT(reader.reads[i].row, reader.reads[i - 1].row) << "read " << i;
  for (const LoggedReader::Read& r : reader.reads)
    EXPECT_LE(r.count, c.widestSpan) << "row " << r.row;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowsRead,
    testing::Values(
        // On a row: that row alone, across the line's columns.
        RowsCase{"along_a_row", {10.0, 500.0, 990.0, 500.0}, 500, 500, 981},
        // Between rows: the two around it.
        RowsCase{"between_rows", {10.0, 500.5, 990.0, 500.5}, 500, 501, 981},
        RowsCase{"steep", {400.0, 10.0, 420.0, 700.0}, 10, 700, 3},
        RowsCase{"steep_upwards", {420.0, 700.0, 400.0, 10.0}, 10, 700, 3},
        // Three points across, at 45 degrees: the outer ones lie 0.71 of a sample up and down
        // from the line, 1.41 samples to either side of it along a row.
        RowsCase{"wide_diagonal", {100.0, 100.0, 300.0, 300.0, 3}, 99, 301, 7},
        // Ten samples on a line of 700 rows: the rows around each sample, no others.
        RowsCase{"sparse_samples", {500.0, 50.0, 500.0, 752.5, 1, 10}, 50, 753, 1}),
    [](const testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

TEST(Profile, SparseSamplesReadTwoRowsEach) {
  LoggedReader reader{Bilinear, 100, {}};
  std::vector<ProfileSample> samples;
  std::string error;
  ProfileLine line{50.0, 0.5, 50.0, 900.5};
  line.count = 10;
  ASSERT_TRUE(MeasureProfile(100, 1000, line, reader.Reader(), &samples, &error)) << error;
  EXPECT_EQ(reader.reads.size(), 20u);
}

TEST(Profile, ReaderThatStopsEndsTheProfile) {
  std::vector<ProfileSample> samples;
  std::string error = "the reader's own words";
  const ComplexSpanReader stop = [](std::int64_t row, std::int64_t, std::int64_t,
                                    std::complex<double>*) { return row < 5; };
  EXPECT_FALSE(MeasureProfile(20, 20, {0.0, 0.0, 19.0, 19.0}, stop, &samples, &error));
  EXPECT_EQ(error, "the reader's own words");
}

TEST(Profile, ZeroLengthLineIsOneSampleThere) {
  const std::vector<ProfileSample> samples = Measure(Bilinear, 10, 10, {3.5, 4.25, 3.5, 4.25});
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].s, 0.0);
  EXPECT_NEAR(samples[0].amplitude, std::abs(Bilinear(3.5, 4.25)), 1e-12);
}

struct RefusedCase {
  const char* name;
  std::int64_t width;
  std::int64_t height;
  ProfileLine line;
  const char* message;
};

class RefusedLines : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLines, SayWhyAndReadNothing) {
  const RefusedCase& c = GetParam();
  LoggedReader reader{Bilinear, c.width, {}};
  std::vector<ProfileSample> samples(3);
  std::string error;
  EXPECT_FALSE(MeasureProfile(c.width, c.height, c.line, reader.Reader(), &samples, &error));
  EXPECT_EQ(error, c.message);
  EXPECT_EQ(CheckProfileLine(c.width, c.height, c.line), c.message);
  EXPECT_TRUE(reader.reads.empty());
  EXPECT_TRUE(samples.empty());
}

ProfileLine Wide(ProfileLine line, int width) {
  line.width = width;
  return line;
}

INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedLines,
    testing::Values(
        RefusedCase{"past_the_right_edge",
                    40,
                    30,
                    {2.0, 3.0, 40.0, 3.0},
                    "the line from (2, 3) to (40, 3) leaves the field: its ends must lie within "
                    "x 0..39 and y 0..29"},
        RefusedCase{"above_the_top",
                    40,
                    30,
                    {2.0, -0.5, 4.0, 3.0},
                    "the line from (2, -0.5) to (4, 3) leaves the field: its ends must lie "
                    "within x 0..39 and y 0..29"},
        RefusedCase{
            "not_a_number", 40, 30, {2.0, 3.0, NAN, 3.0}, "the line's ends must be finite numbers"},
        RefusedCase{"no_width", 40, 30, Wide({2.0, 3.0, 4.0, 3.0}, 0),
                    "the width must be a whole number of samples from 1 to 1001"},
        RefusedCase{"too_wide", 40, 30, Wide({2.0, 3.0, 4.0, 3.0}, 1002),
                    "the width must be a whole number of samples from 1 to 1001"},
        RefusedCase{"wide_point", 40, 30, Wide({2.0, 3.0, 2.0, 3.0}, 3),
                    "a line of length 0 has no direction to be 3 samples wide in: give it a "
                    "length, or width 1"},
        RefusedCase{"empty_field", 0, 30, {0.0, 0.0, 0.0, 0.0}, "the field has no samples"},
        RefusedCase{"too_long",
                    std::int64_t(1) << 26,
                    1,
                    {0.0, 0.0, 20000000.0, 0.0},
                    "the line is longer than 16777216 samples; give it fewer samples"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

struct ParseCase {
  const char* text;
  bool ok;
  ProfileLine expected;
  const char* error;
};

class ProfileLineText : public testing::TestWithParam<ParseCase> {};

TEST_P(ProfileLineText, ReadsOrSaysWhy) {
  const ParseCase& c = GetParam();
  ProfileLine line{9.0, 9.0, 9.0, 9.0, 7};
  std::string error;
  EXPECT_EQ(ParseProfileLine(c.text, &line, &error), c.ok);
  if (c.ok) {
    EXPECT_EQ(line, c.expected);
  } else {
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(line, (ProfileLine{9.0, 9.0, 9.0, 9.0, 7}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Text, ProfileLineText,
    testing::Values(ParseCase{"1,2,3,4", true, {1.0, 2.0, 3.0, 4.0, 1}, ""},
                    ParseCase{"0.5,+2,1e2,-0,5", true, {0.5, 2.0, 100.0, 0.0, 5}, ""},
                    ParseCase{"1,2,3",
                              false,
                              {},
                              "'1,2,3': a line is X0,Y0,X1,Y1 and an optional "
                              "width, four numbers at least"},
                    ParseCase{"1,2,3,4,5,6",
                              false,
                              {},
                              "'1,2,3,4,5,6': a line is X0,Y0,X1,Y1 and an optional width, five "
                              "numbers at most"},
                    ParseCase{"1,,3,4", false, {}, "'1,,3,4': '' is not a number"},
                    ParseCase{"1,2,3,4x", false, {}, "'1,2,3,4x': '4x' is not a number"},
                    ParseCase{"1,2,3,nan", false, {}, "'1,2,3,nan': 'nan' is not a number"},
                    ParseCase{"1,2,3,4,2.5",
                              false,
                              {},
                              "'1,2,3,4,2.5': the width must be a whole number of samples from "
                              "1 to 1001"}));

TEST(Profile, CsvHoldsEveryDigit) {
  ProfileSample p;
  p.s = 0.1;
  p.x = 1.0 / 3.0;
  p.y = 2.0;
  p.amplitude = 1e-300;
  p.intensity = 0.0;
  p.phase = -kPi / 2;
  p.phaseUnwrapped = 12.5;
  EXPECT_EQ(ProfileCsv({p}),
            "s,x,y,amplitude,intensity,phase,phase_unwrapped\n"
            "0.1,0.3333333333333333,2,1e-300,0,-1.5707963267948966,12.5\n");
}

}  // namespace
}  // namespace orvanel
