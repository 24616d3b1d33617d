/*
 * Checks the Mathcad conversion, which puts a blank before each minus sign that directly follows a
 * digit and leaves every other byte as it is, including a minus after an exponent letter.
 * MathcadOutputName appends 1 to the whole path. MathcadFilter writes the converted file under
 * that name: a missing source gives an empty output, and a folder standing where the output should
 * go leaves both paths untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "field/MathcadFilter.h"
#include "support/Files.h"

namespace orvanel {
namespace {

using test::ReadText;
using test::ScratchDir;
using test::WriteText;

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

// The 65535 ones put the minus sign at byte 65535, with its digit right before it.
TEST(MathcadFilter, ConvertsFileAcrossReadChunks) {
  ScratchDir folder;
  // the digit before the minus sign lies in the previous read chunk
  const std::string ones(64 * 1024 - 1, '1');
  WriteText(folder.File("t.re"), ones + "-2\r\n");
  MathcadFilter(folder.File("t.re"));
  EXPECT_EQ(ReadText(folder.File("t.re1")), ones + " -2\r\n");
}

// A stale output from an earlier run is replaced by an empty file when the source is absent.
TEST(MathcadFilter, MissingSourceGivesEmptyOutput) {
  ScratchDir folder;
  WriteText(folder.File("t.im1"), "old");
  MathcadFilter(folder.File("t.im"));
  EXPECT_EQ(ReadText(folder.File("t.im1")), "");
}

// The folder in the output's place stays a folder, and the source keeps its unconverted bytes.
TEST(MathcadFilter, OutputThatCannotBeCreatedIsSkipped) {
  ScratchDir folder;
  WriteText(folder.File("t.re"), "1-2");
  std::filesystem::create_directory(folder.File("t.re1"));
  MathcadFilter(folder.File("t.re"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("t.re1")));
  EXPECT_EQ(ReadText(folder.File("t.re")), "1-2");
}

}  // namespace
}  // namespace orvanel
