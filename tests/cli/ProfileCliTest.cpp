// orvanel-render --profile: a .npy file measured at full precision in any layout, a map as the
// window holds it, the CSV on standard output or in a file, and the lines and inputs refused.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "formats/numpy/NpyFile.h"
#include "model/Types.h"
#include "support/Files.h"
#include "support/Maps.h"
#include "support/Outcome.h"
#include "support/Process.h"

namespace orvanel::test {
namespace {

// Runs orvanel-render with --profile and checks the CSV it prints: a header line, then one row per
// sample giving position along the line, x, y, amplitude, intensity, phase and unwrapped phase.
// Npy builds .npy inputs in either byte order, element type and memory order from a function of
// column and row, so the expected value at any point is known exactly. .npy profiles are compared
// against the file's own values, while .apm profiles are compared against the 8-bit samples.
// Refused lines must exit 1 with an exact message and no files, and option errors must exit 2 with
// the usage text and an empty standard output.
Outcome Render(const ScratchDir& dir, const std::vector<std::string>& args) {
  return RunProgram(dir, ORVANEL_RENDER_EXE, args);
}

using Values = std::function<std::complex<double>(int col, int row)>;

// A rows x cols .npy of the values, as descr ("<c16", ">c8", "<f8", ...) and order say.
Bytes Npy(int rows, int cols, const std::string& descr, bool fortran, const Values& values) {
  // Starts with the header from EncodeNpyHeader; the raw elements are appended after it.
  Bytes bytes = EncodeNpyHeader(std::uint64_t(rows), std::uint64_t(cols), descr, fortran);
  // descr is a byte-order character, a kind character, then the element size in bytes. "<c16" is
  // complex with two 8-byte doubles, ">c8" complex with two 4-byte floats, and "<f8" a single
  // 8-byte double. A complex size covers both parts, hence the halving.
  const bool complex = descr[1] == 'c';
  const int bytesOf = std::stoi(descr.substr(2)) / (complex ? 2 : 1);
  // Bytes are reversed when the file's order ('>' is big-endian) differs from the host's, so ">c8"
  // on a little-endian host writes each float most significant byte first.
  const bool swap = (descr[0] == '>') != (std::endian::native == std::endian::big);
  auto put = [&](double v) {
    std::uint8_t b[8];
    if (bytesOf == 4) {
      const float f = float(v);
      std::memcpy(b, &f, 4);
    } else {
      std::memcpy(b, &v, 8);
    }
    for (int i = 0; i < bytesOf; ++i) bytes.push_back(b[swap ? bytesOf - 1 - i : i]);
  };
  // Fortran order stores whole columns one after another, so the outer loop runs over columns and
  // values gets (a, b) as (col, row). C order puts rows outside and passes (b, a). Either way
  // values is called as (col, row).
  const int outer = fortran ? cols : rows;
  const int inner = fortran ? rows : cols;
  for (int a = 0; a < outer; ++a)
    for (int b = 0; b < inner; ++b) {
      const std::complex<double> z = fortran ? values(a, b) : values(b, a);
      put(z.real());
      // Real kinds write only the real part.
      if (complex) put(z.imag());
    }
  return bytes;
}

struct CsvRow {
  double s, x, y, amplitude, intensity, phase, unwrapped;
};

// Checks the header line, then reads each remaining line as seven numbers with single commas
// between them. Each comma is read into a throwaway char.
std::vector<CsvRow> ParseCsv(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "s,x,y,amplitude,intensity,phase,phase_unwrapped");
  std::vector<CsvRow> rows;
  while (std::getline(in, line)) {
    CsvRow r{};
    char comma;
    std::istringstream(line) >> r.s >> comma >> r.x >> comma >> r.y >> comma >> r.amplitude >>
        comma >> r.intensity >> comma >> r.phase >> comma >> r.unwrapped;
    rows.push_back(r);
  }
  return rows;
}

// Bilinear in column and row, so that interpolation between the samples is exact.
std::complex<double> Bilinear(double x, double y) {
  return {0.3 + 0.02 * x - 0.015 * y + 0.001 * x * y, -0.2 + 0.01 * x + 0.03 * y - 0.0005 * x * y};
}

struct NpyCase {
  const char* name;
  const char* descr;
  bool fortran;
  double tolerance;  // what the element type holds
};

class NpyProfiles : public testing::TestWithParam<NpyCase> {};

// Far finer than the 8-bit samples the display holds: the file's own elements.
TEST_P(NpyProfiles, AreMeasuredAtFullPrecision) {
  const NpyCase& c = GetParam();
  ScratchDir dir;
  const bool real = c.descr[1] == 'f';
  // A real ('f') element can hold only the real part, so the expected field drops the imaginary
  // part, as Npy did when writing.
  auto field = [real](double x, double y) {
    const std::complex<double> z = Bilinear(x, y);
    return real ? std::complex<double>(z.real(), 0.0) : z;
  };
  WriteFileBytes(dir.File("f.npy"), Npy(30, 40, c.descr, c.fortran,
                                        [&](int col, int row) { return field(col, row); }));
  // The line runs from (1.25, 2.5) to (33.75, 27), about 40.7 pixels long. Its fractional ends put
  // samples between pixels, so interpolation is exercised. The run must give 42 rows, the last
  // exactly on the end point.
  const Outcome o = Render(dir, {dir.File("f.npy"), "--profile", "1.25,2.5,33.75,27"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<CsvRow> rows = ParseCsv(o.out);
  ASSERT_EQ(rows.size(), 42u);
  EXPECT_EQ(rows.back().x, 33.75);
  EXPECT_EQ(rows.back().y, 27.0);
  for (const CsvRow& r : rows) {
    const std::complex<double> z = field(r.x, r.y);
    // Amplitude must match to the element type's precision; phase is allowed ten times that
    // tolerance.
    EXPECT_NEAR(r.amplitude, std::abs(z), c.tolerance) << r.x << ", " << r.y;
    EXPECT_NEAR(r.phase, std::arg(z), c.tolerance * 10) << r.x << ", " << r.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, NpyProfiles,
                         testing::Values(NpyCase{"complex128", "<c16", false, 1e-12},
                                         NpyCase{"complex128_fortran", "<c16", true, 1e-12},
                                         NpyCase{"complex64_big_endian", ">c8", false, 1e-6},
                                         NpyCase{"complex64_fortran_big_endian", ">c8", true, 1e-6},
                                         NpyCase{"float64", "<f8", false, 1e-12}),
                         [](const testing::TestParamInfo<NpyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ProfileCli, WidthAveragesAcrossAndTheFileMatchesStandardOutput) {
  ScratchDir dir;
  // Every row has unit amplitude and phase 0.7 * row, constant along the row.
  constexpr double kRamp = 0.7;
  WriteFileBytes(dir.File("ramp.npy"), Npy(16, 24, "<c16", false, [](int, int row) {
                   return std::polar(1.0, kRamp * row);
                 }));
  // A horizontal line at y 8 from x 2 to 20, width 3, with seven samples. Averaging rows 7, 8 and
  // 9 gives e^(5.6i) (e^(-0.7i) + 1 + e^(0.7i)) / 3, whose magnitude is (1 + 2 cos 0.7) / 3 ≈
  // 0.843 at every sample. Averaging amplitudes would give 1, so this shows that complex values
  // are averaged.
  const std::vector<std::string> args = {dir.File("ramp.npy"), "--profile", "2,8,20,8,3",
                                         "--profile-samples", "7"};
  const Outcome out = Render(dir, args);
  ASSERT_EQ(out.status, 0) << out.err;
  const std::vector<CsvRow> rows = ParseCsv(out.out);
  ASSERT_EQ(rows.size(), 7u);
  for (const CsvRow& r : rows)
    EXPECT_NEAR(r.amplitude, (1.0 + 2.0 * std::cos(kRamp)) / 3.0, 1e-12) << r.x;

  // The same run with --profile-out and a picture: standard output must then be empty, the CSV
  // file must hold exactly what standard output held before, and the picture is still written.
  std::vector<std::string> toFile = args;
  toFile.insert(toFile.end(), {"--profile-out", dir.File("p.csv"), "-o", dir.File("p.bmp")});
  const Outcome file = Render(dir, toFile);
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.out, "");
  EXPECT_EQ(ReadText(dir.File("p.csv")), out.out);
  EXPECT_TRUE(std::filesystem::exists(dir.File("p.bmp")));
}

TEST(ProfileCli, NearestTakesTheSamplesThemselves) {
  ScratchDir dir;
  // Each sample is col + i row, so its amplitude identifies which sample was taken.
  WriteFileBytes(dir.File("f.npy"), Npy(10, 10, "<c16", false, [](int col, int row) {
                   return std::complex<double>(col, row);
                 }));
  // The line's ends at y 0.4 and 3.6 lie between rows, where interpolation would blend samples.
  // With --profile-nearest, each amplitude must equal the sample at the rounded x and y exactly.
  const Outcome o =
      Render(dir, {dir.File("f.npy"), "--profile", "0,0.4,9,3.6", "--profile-nearest"});
  ASSERT_EQ(o.status, 0) << o.err;
  for (const CsvRow& r : ParseCsv(o.out))
    EXPECT_EQ(r.amplitude, std::abs(std::complex<double>(double(Round(r.x)), double(Round(r.y)))))
        << r.x << ", " << r.y;
}

// A map holds 8-bit samples: the profile reads them as the window shows them.
TEST(ProfileCli, AMapIsMeasuredAsTheWindowHoldsIt) {
  ScratchDir dir;
  const std::string map = WriteApm(dir, "in.apm", 6, 5, VariedSample);
  // Along row 2 from x 0 to 5 there is one sample per column, so six CSV rows.
  const Outcome o = Render(dir, {map, "--profile", "0,2,5,2"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<CsvRow> rows = ParseCsv(o.out);
  ASSERT_EQ(rows.size(), 6u);
  for (int col = 0; col < 6; ++col) {
    const ApSample s = VariedSample(col, 2);
    // Amplitude byte a reads as a / 255, and phase step p as p * pi / 120 radians. The remainder
    // by 2 pi lets phases that differ by whole turns compare equal.
    EXPECT_NEAR(rows[std::size_t(col)].amplitude, s.amplitude / 255.0, 1e-12) << col;
    EXPECT_NEAR(std::remainder(rows[std::size_t(col)].phase - s.phase * kPi / 120.0, 2 * kPi), 0.0,
                1e-12)
        << col;
  }
}

TEST(ProfileCli, RefusalsNameTheFileAndWriteNothing) {
  ScratchDir dir;
  WriteFileBytes(dir.File("f.npy"),
                 Npy(30, 40, "<c16", false, [](int col, int row) { return Bilinear(col, row); }));
  // A 300-column map, wider than the display, for the third case.
  const std::string wide = WriteApm(dir, "wide.apm", 300, 4, VariedSample);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each message is the exact text after "orvanel-render: ". The .npy field has 40 columns and 30
  // rows, so x 40 is one past the last column while y 29 is the last row. A zero-length line with
  // width 5 has no direction to be wide in. A .apm wider than the display has lost samples, so it
  // is refused.
  const Case cases[] = {
      {{dir.File("f.npy"), "--profile", "0,0,40,29"},
       dir.File("f.npy") +
           ": the line from (0, 0) to (40, 29) leaves the field: its ends must lie within x "
           "0..39 and y 0..29"},
      {{dir.File("f.npy"), "--profile", "3,3,3,3,5"},
       dir.File("f.npy") +
           ": a line of length 0 has no direction to be 5 samples wide in: give it a length, "
           "or width 1"},
      {{wide, "--profile", "0,1,299,1"},
       wide + ": the field is larger than the display, which holds only some of its samples; "
              "--profile reads every sample of a .npy file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Both outputs are requested, so the refusal must come before either file is written.
    args.insert(args.end(), {"-o", dir.File("x.bmp"), "--profile-out", dir.File("x.csv")});
    const Outcome o = Render(dir, args);
    EXPECT_EQ(o.status, 1) << c.message;
    EXPECT_EQ(o.err, "orvanel-render: " + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.bmp")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.csv")));
  }
}

TEST(ProfileCli, UsageErrorsExitTwo) {
  ScratchDir dir;
  WriteFileBytes(dir.File("f.npy"),
                 Npy(4, 4, "<c16", false, [](int col, int row) { return Bilinear(col, row); }));
  // The cases are: three numbers, width 0, a fractional width, zero samples, profile options
  // without --profile, and an empty --profile-out name.
  const std::vector<std::vector<std::string>> cases = {
      {"--profile", "1,2,3"},       {"--profile", "1,2,3,4,0"},
      {"--profile", "1,2,3,4,1.5"}, {"--profile", "1,2,3,4", "--profile-samples", "0"},
      {"--profile-out", "x.csv"},   {"--profile-samples", "5"},
      {"--profile-nearest"},        {"--profile", "1,2,3,4", "--profile-out", ""},
  };
  for (std::vector<std::string> args : cases) {
    std::string line;
    for (const std::string& a : args) line += a + ' ';
    // The input is put in front only after line is built, so a failure message shows just the
    // options under test.
    args.insert(args.begin(), dir.File("f.npy"));
    const Outcome o = Render(dir, args);
    EXPECT_EQ(o.status, 2) << line << "\n" << o.err;
    EXPECT_TRUE(Contains(o.err, "usage: orvanel-render")) << line << "\n" << o.err;
    EXPECT_EQ(o.out, "") << line;
  }
}

}  // namespace
}  // namespace orvanel::test
