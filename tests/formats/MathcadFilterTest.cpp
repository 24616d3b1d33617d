/*
 * Checks that MathcadConvert puts a blank before each minus that directly follows a digit and
 * leaves every other byte as it is, and that MathcadOutputName appends '1' to the whole path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/tables/MathcadFilter.h"
#include "support/Files.h"

namespace orvanel {
namespace {

using test::ReadText;
using test::ScratchDir;
using test::WriteText;

// Passes the text through the byte-vector interface so that the cases can be written as strings.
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
  // The '1' goes after the extension, not in place of it.
  EXPECT_EQ(MathcadOutputName("x.Re"), "x.Re1");
  EXPECT_EQ(MathcadOutputName("/d/x.im"), "/d/x.im1");
  EXPECT_EQ(MathcadOutputName("/d.e/x"), "/d.e/x1");
}

}  // namespace
}  // namespace orvanel
