/*
 * Tests TableReader, which pulls numbers one at a time from a ByteSource. ReadTableNumber returns
 * the next token's value as a long double, or 0 for a malformed token and past the end.
 * AtTableLineEnd and AtTableEnd look ahead without consuming. Bytes up to 32 other than 26
 * separate tokens, byte 26 ends the table, and tokens longer than 64 bytes are split. The point is
 * the decimal separator whatever the C locale. A null source, a failed read and empty input all
 * act as an end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "field/TableReader.h"

namespace orvanel {
namespace {

// The source points into bytes without copying, so the string must outlive it.
MemorySource SourceOf(const std::string& bytes) {
  return MemorySource(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Reads the expected numbers, then checks that only separators and the end remain.
void ExpectNumbers(const std::string& bytes, const std::vector<long double>& expected) {
  MemorySource source = SourceOf(bytes);
  TableReader table(&source);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table.ReadTableNumber(), expected[i]) << "number " << i;
  }
  // One read past the expected values must give 0 and leave the reader at the end, which shows
  // that only separators were left.
  EXPECT_EQ(table.ReadTableNumber(), 0.0L);
  EXPECT_TRUE(table.AtTableEnd());
}

struct TokenCase {
  std::string bytes;
  std::vector<long double> values;
};

TEST(TableReader, TokenValues) {
  const std::string digits70 =
      "1234567890123456789012345678901234567890123456789012345678901234"
      "567890";
  const long double inf = std::numeric_limits<long double>::infinity();
  // In "5\x7f", byte 127 is not a separator, so the token is malformed and reads 0, while \x01
  // does separate. The 70 digits split into a 64-digit token and 567890. 1e5000 reads as infinity
  // and 1e-5000 as 0.
  const TokenCase cases[] = {
      {"7.", {7}},
      {".5", {0.5L}},
      {"-.5", {-0.5L}},
      {"+2", {2}},
      {"1.5E-3", {0.0015L}},
      {"1e2", {100}},
      {".", {0}},
      {"e5", {0}},
      // values rounded correctly to the 64-bit mantissa, as the compiler rounds literals
      {"0.1 0.12345678901234567 -2.5e-300", {0.1L, 0.12345678901234567L, -2.5e-300L}},
      // malformed tokens read as 0 and the next token is read as usual
      {"1,5 2", {0, 2}},
      {"1.2.3 2", {0, 2}},
      {"1e 2", {0, 2}},
      {"- 2", {0, 2}},
      {"inf nan 0x10 1\xb5 2", {0, 0, 0, 0, 2}},
      // every byte up to 32 but 26 separates
      {"\t 3\r\n\f-4\x01"
       "5\x7f",
       {3, -4, 0}},
      {"1e5000 1e-5000", {inf, 0}},
      // a 70-byte run is cut after 64 bytes
      {digits70, {1234567890123456789012345678901234567890123456789012345678901234.0L, 567890}},
      // 26 ends the table, also in the middle of a line
      {"1 2\x1a 3\r\n4", {1, 2}},
      {"1\x1a"
       "2",
       {1}},
      {" \r\n\t ", {}},
      {"", {}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    ExpectNumbers(c.bytes, c.values);
  }
}

struct LineEndCase {
  std::string bytes;
  bool lineEnd;
  bool end;
};

TEST(TableReader, LineAndTableEndAfterFirstNumber) {
  // A line ends only where CR LF follows the number directly; a blank before it, a lone LF or a
  // tab gives false. Byte 26 or the end of the bytes makes both checks true.
  const LineEndCase cases[] = {
      {"1\r\n2", true, false}, {"1 \r\n2", false, false}, {"1\n2", false, false},
      {"1\x1a\r", true, true}, {"1", true, true},         {"1 ", false, false},
      {"1\t2", false, false},
  };
  for (const LineEndCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    MemorySource source = SourceOf(c.bytes);
    TableReader table(&source);
    EXPECT_EQ(table.ReadTableNumber(), 1.0L);
    // asking twice consumes nothing
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(table.AtTableLineEnd(), c.lineEnd);
      EXPECT_EQ(table.AtTableEnd(), c.end);
    }
  }
}

TEST(TableReader, NullSourceIsAnEmptyTable) {
  TableReader table(nullptr);
  EXPECT_TRUE(table.AtTableLineEnd());
  EXPECT_TRUE(table.AtTableEnd());
  EXPECT_EQ(table.ReadTableNumber(), 0.0L);
}

TEST(TableReader, TokensAcrossChunkBoundaries) {
  std::string bytes;
  const int count = 40000;  // about 230 KB: several chunks, tokens cut by their borders
  // Every seventh number, starting with 0, is followed by CR LF and the rest by a blank.
  for (int i = 0; i < count; ++i) bytes += std::to_string(i) + (i % 7 ? " " : "\r\n");
  MemorySource source = SourceOf(bytes);
  TableReader table(&source);
  // ASSERT stops at the first mismatch instead of reporting thousands of them.
  for (int i = 0; i < count; ++i) ASSERT_EQ(table.ReadTableNumber(), i);
  EXPECT_EQ(table.ReadTableNumber(), 0.0L);
  EXPECT_TRUE(table.AtTableEnd());
}

// Claims more bytes than it can deliver, as a file whose read fails part-way.
class FailingSource final : public ByteSource {
 public:
  // Size reports every byte, while ReadAt delivers only the first readable ones.
  FailingSource(std::string bytes, std::size_t readable)
      : bytes_(std::move(bytes)), readable_(readable) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t count) override {
    if (offset >= readable_) return 0;
    const std::size_t n = std::min<std::size_t>(count, readable_ - offset);
    bytes_.copy(static_cast<char*>(dest), n, offset);
    return n;
  }

 private:
  std::string bytes_;
  std::size_t readable_;
};

TEST(TableReader, ReadErrorActsAsEndOfFile) {
  // Only "1 2" of "1 23 4 5" is delivered, so 23 is cut to 2, and the failed read then counts as
  // the end.
  FailingSource source("1 23 4 5", 3);
  TableReader table(&source);
  EXPECT_EQ(table.ReadTableNumber(), 1.0L);
  EXPECT_EQ(table.ReadTableNumber(), 2.0L);
  EXPECT_TRUE(table.AtTableEnd());
  EXPECT_EQ(table.ReadTableNumber(), 0.0L);
}

TEST(TableReader, PointIsTheDecimalSeparatorInEveryLocale) {
  // setlocale returns storage that later calls overwrite, so the name is copied for restoring.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8",  "de_DE",
                                      "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"};
  bool found = false;
  for (const char* name : commaLocales) {
    // A null return means the locale is not installed; only a locale whose decimal point is a
    // comma tests anything.
    if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point == std::string(",")) {
      found = true;
      break;
    }
  }
  if (!found) {
    // No such locale installed: compile one from the system's locale sources into a folder of
    // the test's own, which glibc reads through LOCPATH.
    const std::string folder = ::testing::TempDir() + "orvanel-locale";
    std::filesystem::create_directories(folder);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    // LOCPATH stays set for the rest of the process, so setlocale can find the compiled locale.
    if (std::system(command.c_str()) == 0 && ::setenv("LOCPATH", folder.c_str(), 1) == 0 &&
        std::setlocale(LC_ALL, "de_DE.UTF-8") &&
        std::localeconv()->decimal_point == std::string(","))
      found = true;
  }
  if (!found) {
    // The locale is restored before skipping, so later tests run in the one they started with.
    std::setlocale(LC_ALL, previous.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed, and localedef could not make one";
  }
  const std::string bytes = "1.5 -2.25e1 1,5 0.1";
  MemorySource source = SourceOf(bytes);
  TableReader table(&source);
  // A braced list evaluates its elements left to right, so the four reads happen in text order.
  const long double values[] = {table.ReadTableNumber(), table.ReadTableNumber(),
                                table.ReadTableNumber(), table.ReadTableNumber()};
  // The locale is restored right after the reads, before any check, so the comma locale lasts no
  // longer than the reads.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(values[0], 1.5L);
  EXPECT_EQ(values[1], -22.5L);
  // The third value, 1,5, reads as 0 even though the comma is the locale's decimal separator.
  EXPECT_EQ(values[2], 0.0L);
  EXPECT_EQ(values[3], 0.1L);
}

}  // namespace
}  // namespace orvanel
