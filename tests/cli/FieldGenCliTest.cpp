// orvanel-field as a user runs it: the fields it writes, its text tables, and its refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/Types.h"
#include "support/Files.h"
#include "support/Process.h"

namespace orvanel::test {
namespace {

// Runs orvanel-field with fixed argument lists and checks what a user would see. The .apm map has
// a four-byte header holding width and height as little-endian 16-bit values, then one amplitude
// byte and one phase byte per pixel, in rows. The Re/Im text tables are checked, and so are the
// exit status and standard error of refused command lines. Each test works in its own ScratchDir,
// runs the program through Field, and reads the written files back with ReadFileBytes. The refusal
// cases also check that no output file is left behind after a failed write.
Outcome Field(const ScratchDir& dir, const std::vector<std::string>& args) {
  return RunProgram(dir, ORVANEL_FIELD_EXE, args);
}

// Finds a pixel in raw .apm bytes. The width comes from the first two bytes, little-endian. The
// offset skips the four header bytes, then counts two bytes per pixel, row by row: for width 65, x
// 32 and y 29 it is 4 + 2 * (29 * 65 + 32) = 3838. Nothing checks bounds, so x and y must lie
// inside the map.
ApSample SampleAt(const Bytes& map, int x, int y) {
  const int width = map[0] | map[1] << 8;
  const std::size_t at = 4 + 2 * (std::size_t(y) * width + x);
  return {map[at], map[at + 1]};
}

// One beam's options, and the phase steps expected five pixels below, right of, above and left of
// the centre pixel.
struct Orientation {
  const char* name;
  std::vector<std::string> beam;
  int below, right, above, left;  // phase steps one pixel step out from the centre
};

void PrintTo(const Orientation& c, std::ostream* os) { *os << c.name; }

class FieldOrientation : public testing::TestWithParam<Orientation> {};

// An odd-sized picture puts a pixel on the centre, so the four neighbours lie on the axes.
TEST_P(FieldOrientation, TurnsLikeTheLegend) {
  const Orientation& c = GetParam();
  ScratchDir dir;
  const std::string map = dir.File("f.apm");
  // The beam options go after the size and output, so each case lists only its own.
  std::vector<std::string> args = {"--size", "65x49", "-o", map};
  args.insert(args.end(), c.beam.begin(), c.beam.end());
  const Outcome run = Field(dir, args);
  ASSERT_EQ(run.status, 0) << run.err;

  const Bytes bytes = ReadFileBytes(map);
  // The file must be exactly the header plus two bytes per pixel, so a missing or extra row fails
  // here before any sample is read.
  ASSERT_EQ(bytes.size(), 4u + 2 * 65 * 49);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 65);
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 49);
  // Every phase byte must be a valid step, and the brightest amplitude must reach the full 255.
  int largest = 0;
  for (std::size_t i = 4; i < bytes.size(); i += 2) {
    largest = std::max<int>(largest, bytes[i]);
    EXPECT_LT(bytes[i + 1], kPhaseSteps);
  }
  EXPECT_EQ(largest, 255);
  // For 65x49 the centre pixel is (32, 24). Stepping d = 5 pixels along each axis samples how the
  // phase winds, so a flipped sign or a swapped axis in the generator puts the steps on the wrong
  // neighbours.
  const int cx = 32, cy = 24, d = 5;
  EXPECT_EQ(SampleAt(bytes, cx, cy + d).phase, c.below);
  EXPECT_EQ(SampleAt(bytes, cx + d, cy).phase, c.right);
  EXPECT_EQ(SampleAt(bytes, cx, cy - d).phase, c.above);
  EXPECT_EQ(SampleAt(bytes, cx - d, cy).phase, c.left);
}

// With charge +1 the phase rises by 60 steps from below through right, above and left. A -1 vortex
// runs the same steps the other way round. Charge -2 gives equal steps on opposite sides: 0 below
// and above, 120 right and left. A vortex list with one +1 entry at the centre must match the
// single +1 beam.
INSTANTIATE_TEST_SUITE_P(
    Beams, FieldOrientation,
    testing::Values(Orientation{"Gauss", {"--gauss"}, 0, 0, 0, 0},
                    Orientation{"ChargePlusOne", {"--lg", "1", "0"}, 0, 60, 120, 180},
                    Orientation{"ChargeMinusTwo", {"--lg", "-2", "0"}, 0, 120, 0, 120},
                    Orientation{"VortexMinus", {"--vortex", "0.5", "0.5", "-1"}, 0, 180, 120, 60},
                    Orientation{"VortexList", {"--vortices", "0.5,0.5,1"}, 0, 60, 120, 180}),
    [](const testing::TestParamInfo<Orientation>& info) { return std::string(info.param.name); });

TEST(FieldGen, CentreOfAVortexIsDark) {
  ScratchDir dir;
  const std::string map = dir.File("lg.apm");
  // At the centre of a beam that winds, the field vanishes, so the centre sample must equal a
  // value-initialized ApSample.
  ASSERT_EQ(Field(dir, {"--size", "65x49", "--lg", "3", "1", "-o", map}).status, 0);
  EXPECT_EQ(SampleAt(ReadFileBytes(map), 32, 24), ApSample{});
}

// Splits at every occurrence of separator and always keeps the piece after the last one. Text
// ending in the separator therefore gives a trailing empty string: "a\r\nb\r\n" gives {"a", "b",
// ""}, and empty text gives one empty string.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Counts mantissa digits from the first nonzero digit and drops the exponent: "0.00120e-3" gives 3
// (the 1, the 2 and the trailing 0), and "-0.0" gives 0. Leading zeros and the sign are not
// counted; trailing zeros are.
int SignificantDigits(const std::string& number) {
  const std::string mantissa = number.substr(0, number.find_first_of("eE"));
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string::npos) return 0;
  return static_cast<int>(std::count_if(mantissa.begin() + first, mantissa.end(),
                                        [](char c) { return c >= '0' && c <= '9'; }));
}

// One line per row ended by CR LF, values separated by one blank, written so that they read
// back to the same double; the largest magnitude is 1.
TEST(FieldGen, TablesHoldOneRowPerLine) {
  ScratchDir dir;
  const std::string re = dir.File("t.re"), im = dir.File("t.im");
  // A 4x3 field writes three rows of four values to each table; only the tables are requested,
  // without -o.
  const Outcome run = Field(dir, {"--size", "4x3", "--lg", "1", "0", "--re", re, "--im", im});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes reBytes = ReadFileBytes(re), imBytes = ReadFileBytes(im);
  const std::vector<std::string> reLines =
      Split(std::string(reBytes.begin(), reBytes.end()), "\r\n");
  const std::vector<std::string> imLines =
      Split(std::string(imBytes.begin(), imBytes.end()), "\r\n");
  ASSERT_EQ(reLines.size(), 4u);  // three rows and the empty rest after the last CR LF
  ASSERT_EQ(imLines.size(), 4u);
  EXPECT_EQ(reLines.back(), "");
  double largest = 0;
  int longestMantissa = 0;
  for (int row = 0; row < 3; ++row) {
    const std::vector<std::string> reValues = Split(reLines[row], " ");
    const std::vector<std::string> imValues = Split(imLines[row], " ");
    ASSERT_EQ(reValues.size(), 4u) << reLines[row];
    ASSERT_EQ(imValues.size(), 4u) << imLines[row];
    for (int col = 0; col < 4; ++col) {
      double r = 0, i = 0;
      const std::string& rt = reValues[col];
      const std::string& it = imValues[col];
      // from_chars must consume the whole token, so any stray character in a value fails here; the
      // comma check below also rejects a decimal comma.
      EXPECT_EQ(std::from_chars(rt.data(), rt.data() + rt.size(), r).ptr, rt.data() + rt.size());
      EXPECT_EQ(std::from_chars(it.data(), it.data() + it.size(), i).ptr, it.data() + it.size());
      EXPECT_EQ(rt.find(','), std::string::npos);
      longestMantissa = std::max(longestMantissa, SignificantDigits(rt));
      largest = std::max(largest, std::hypot(r, i));
    }
  }
  // The peak is scaled by 1 / largest magnitude, which may miss 1 by a rounding step.
  EXPECT_NEAR(largest, 1.0, 1e-15);
  // At least one value must carry 17 significant digits, the count that lets any double read back
  // exactly.
  EXPECT_EQ(longestMantissa, 17);
}

// One refused command line: the expected exit status and a piece of text that standard error must
// contain. Status 2 is for usage errors and 1 for errors met while opening or writing files.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class FieldRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(FieldRefusal, ExitsWithOneClearMessage) {
  const Refusal& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args;
  // DIR stands for the scratch folder, so that nothing lands in the working folder.
  for (const std::string& a : c.args)
    args.push_back(a == "DIR" ? dir.Path() : a.rfind("DIR/", 0) == 0 ? dir.File(a.substr(4)) : a);
  const Outcome run = Field(dir, args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  // Usage errors must also print the usage line.
  if (c.status == 2) {
    EXPECT_NE(run.err.find("usage: orvanel-field"), std::string::npos);
  }
  // Failures must print exactly one line. written.apm must not exist, whether it is the -o output
  // that comes before a failing --re in SecondOutputFails or the name given to both tables in
  // OneFileTwice.
  if (c.status == 1) {
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("written.apm")));
  }
}

// ZeroWidth and HugeHeight hold each side to 1..65535, the range of the header's 16-bit fields.
// TableTooLarge holds the Re/Im tables to at most 256 x 256.
INSTANTIATE_TEST_SUITE_P(
    Arguments, FieldRefusal,
    testing::Values(
        Refusal{"ZeroWidth", {"--size", "0x5", "-o", "DIR/x.apm"}, 2, "1..65535, not \"0x5\""},
        Refusal{"HugeHeight", {"--size", "5x65536", "-o", "DIR/x.apm"}, 2, "not \"5x65536\""},
        Refusal{"SizeWithoutX", {"--size", "256", "-o", "DIR/x.apm"}, 2, "WxH"},
        Refusal{"LgWithoutOrder", {"--lg", "1"}, 2, "--lg"},
        Refusal{"TwoBeams", {"--gauss", "--lg", "1", "0", "-o", "DIR/x.apm"}, 2, "excludes"},
        Refusal{"BadSign", {"--vortex", "0.5", "0.5", "2", "-o", "DIR/x.apm"}, 2, "sign"},
        Refusal{"BadList", {"--vortices", "0.5,0.5", "-o", "DIR/x.apm"}, 2, "X,Y,SIGN"},
        Refusal{"ReWithoutIm", {"--re", "DIR/x.re"}, 2, "--re requires --im"},
        Refusal{"NothingToWrite", {"--gauss"}, 2, "nothing to write"},
        Refusal{"UnknownOption", {"--colour"}, 2, "not expected: --colour"},
        Refusal{"RepeatedOutput", {"-o", "DIR/a.apm", "-o", "DIR/b.apm"}, 2, "-o"},
        Refusal{"OptionAsOutput", {"-o", "-h"}, 2, "looks like an option"},
        Refusal{"FolderName", {"-o", "DIR/sub/"}, 2, "names a folder"},
        Refusal{"EmptyName", {"-o", ""}, 2, "cannot be empty"},
        Refusal{"FolderAsOutput", {"-o", "DIR"}, 1, "is not a regular file"},
        Refusal{"MissingFolder",
                {"-o", "/nonexistent-orvanel/x.apm"},
                1,
                "Cannot create file /nonexistent-orvanel/x.apm: No such file or directory"},
        Refusal{"SecondOutputFails",
                {"-o", "DIR/written.apm", "--re", "/nonexistent-orvanel/x.re", "--im", "DIR/x.im"},
                1,
                "Cannot create file /nonexistent-orvanel/x.re: No such file or directory"},
        Refusal{"OneFileTwice",
                {"--re", "DIR/written.apm", "--im", "DIR/written.apm"},
                1,
                "the same file as"},
        Refusal{"TableTooLarge",
                {"--size", "257x3", "--re", "DIR/x.re", "--im", "DIR/x.im"},
                2,
                "at most 256 x 256"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanel::test
