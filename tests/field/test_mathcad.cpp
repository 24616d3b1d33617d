/*
 * Runs the same Mathcad conversion checks, using ScratchFolder for the files. A blank goes before
 * each minus right after a digit, outputs are the source path plus 1, a missing source empties the
 * output, and a folder in the output's place is left alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "field/MathcadFilter.h"

namespace orvanel {
namespace {

std::string Convert(const std::string& text) {
  const std::vector<std::uint8_t> out = MathcadConvert({text.begin(), text.end()});
  return {out.begin(), out.end()};
}

TEST(MathcadFilter, BlankBeforeMinusAfterDigit) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"1.5-2.5", "1.5 -2.5"},
      {"1.5E-3 1e-7", "1.5E-3 1e-7"},
      {"-1 -2", "-1 -2"},
      {"3--4", "3 --4"},
      {"-5", "-5"},
      {"7\r\n-8", "7\r\n-8"},
      {"12-", "12 -"},
      {"9-9-9-", "9 -9 -9 -"},  // n + k bytes: 6 + 3
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.in), c.out) << c.in;
}

TEST(MathcadFilter, OutputNames) {
  EXPECT_EQ(MathcadOutputName("x.Re"), "x.Re1");
  EXPECT_EQ(MathcadOutputName("/d/x.im"), "/d/x.im1");
  EXPECT_EQ(MathcadOutputName("/d.e/x"), "/d.e/x1");
}

TEST(MathcadFilter, ConvertsFileAcrossReadChunks) {
  ScratchFolder folder;
  // the digit before the minus sign lies in the previous read chunk
  const std::string ones(64 * 1024 - 1, '1');
  // The 65535 ones put the minus at byte 65535, with its digit right before it.
  folder.Write("t.re", ones + "-2\r\n");
  MathcadFilter(folder.Path("t.re"));
  EXPECT_EQ(folder.Read("t.re1"), ones + " -2\r\n");
}

TEST(MathcadFilter, MissingSourceGivesEmptyOutput) {
  ScratchFolder folder;
  folder.Write("t.im1", "old");
  MathcadFilter(folder.Path("t.im"));
  // Read gives "<missing>" for a file it cannot open, so "" here means the output exists and is
  // empty.
  EXPECT_EQ(folder.Read("t.im1"), "");
}

TEST(MathcadFilter, OutputThatCannotBeCreatedIsSkipped) {
  ScratchFolder folder;
  folder.Write("t.re", "1-2");
  std::filesystem::create_directory(folder.Path("t.re1"));
  MathcadFilter(folder.Path("t.re"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path("t.re1")));
  // The folder blocks the output, and the source keeps its unconverted bytes.
  EXPECT_EQ(folder.Read("t.re"), "1-2");
}

}  // namespace
}  // namespace orvanel
