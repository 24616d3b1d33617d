#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "formats/tables/TableReader.h"

namespace orvanel {
namespace {

MemorySource SourceOf(const std::string& bytes) {
  return MemorySource(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Reads the expected numbers, then checks that only separators and the end remain and how many
// of the tokens were not numbers.
void ExpectNumbers(const std::string& bytes, const std::vector<long double>& expected,
                   std::uint64_t notNumbers) {
  MemorySource source = SourceOf(bytes);
  TableReader table(&source);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table.ReadTableNumber(), expected[i]) << "number " << i;
  }
  EXPECT_EQ(table.ReadTableNumber(), 0.0L);
  EXPECT_TRUE(table.AtTableEnd());
  EXPECT_EQ(table.Tokens(), expected.size());
  EXPECT_EQ(table.NotNumbers(), notNumbers);
}

struct TokenCase {
  std::string bytes;
  std::vector<long double> values;
  std::uint64_t notNumbers = 0;
};

TEST(TableReader, TokenValues) {
  const std::string digits70 =
      "1234567890123456789012345678901234567890123456789012345678901234"
      "567890";
  const long double inf = std::numeric_limits<long double>::infinity();
  const TokenCase cases[] = {
      {"7.", {7}},
      {".5", {0.5L}},
      {"-.5", {-0.5L}},
      {"+2", {2}},
      {"1.5E-3", {0.0015L}},
      {"1e2", {100}},
      // a number without digits reads as a zero, but it is no number
      {".", {0}, 1},
      {"e5", {0}, 1},
      // values rounded correctly to the 64-bit mantissa, as the compiler rounds literals
      {"0.1 0.12345678901234567 -2.5e-300", {0.1L, 0.12345678901234567L, -2.5e-300L}},
      // malformed tokens read as 0 and the next token is read as usual
      {"1,5 2", {0, 2}, 1},
      {"1.2.3 2", {0, 2}, 1},
      {"1e 2", {0, 2}, 1},
      {"- 2", {0, 2}, 1},
      {"inf nan 0x10 1\xb5 2", {0, 0, 0, 0, 2}, 4},
      // every byte up to 32 but 26 separates
      {"\t 3\r\n\f-4\x01"
       "5\x7f",
       {3, -4, 0},
       1},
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
  // Each case also with room after it, as deep inside a table, where plain decimals are read in
  // one pass and everything else must still take the general way.
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    ExpectNumbers(c.bytes, c.values, c.notNumbers);
    ExpectNumbers(c.bytes + std::string(64, ' '), c.values, c.notNumbers);
  }
}

struct LineEndCase {
  std::string bytes;
  TableReader::LineEnd lineEnds;
  bool lineEnd;
  bool end;
};

// Short decimals are converted by one exact multiplication or division; every value must still
// be the correctly rounded one that strtold_l gives, bit for bit.
TEST(TableReader, FastConversionEqualsStrtold) {
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  ASSERT_NE(c, static_cast<locale_t>(nullptr));
  std::mt19937_64 random(7);
  std::vector<std::string> tokens = {"0.1",
                                     "-0.30000000000000004",
                                     "1e27",
                                     "1e-27",
                                     "1e28",
                                     "123456789012345678",
                                     "1234567890123456789",
                                     "12345678901234567890",
                                     "0.0000000000000000000001234",
                                     "9999999999999999999e-27",
                                     "9999999999999999999e27",
                                     "00000000000000000000000012.5",
                                     "-0",
                                     "-0.000e5",
                                     "5e-324",
                                     "0.12345678901234567",
                                     "+.5e-3",
                                     "7.e2"};
  for (int i = 0; i < 20000; ++i) {
    // Random digits, points and exponents around the edges of the exact range.
    std::string t = random() % 2 ? "-" : "";
    const int digits = 1 + int(random() % 22);
    const int point = int(random() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += char('0' + random() % 10);
    }
    if (random() % 2) t += "e" + std::to_string(int(random() % 70) - 35);
    tokens.push_back(t);
  }
  // Each token alone, and with room after it, which a token deep inside a table has and which
  // the one-pass reading of plain decimals needs.
  for (const std::string& token : tokens)
    for (const std::size_t blanks : {std::size_t(1), std::size_t(64)}) {
      const std::string text = token + std::string(blanks, ' ');
      MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
      TableReader reader(&source);
      const long double got = reader.ReadTableNumber();
      const long double want = strtold_l(token.c_str(), nullptr, c);
      ASSERT_EQ(std::memcmp(&got, &want, 10), 0) << token << " with " << blanks << " blanks";
      EXPECT_TRUE(reader.OnlySeparatorsRemain()) << token;
    }
  freelocale(c);
}

TEST(TableReader, LineAndTableEndAfterFirstNumber) {
  constexpr auto kCr = TableReader::LineEnd::kCarriageReturn;
  constexpr auto kLf = TableReader::LineEnd::kLineFeed;
  constexpr auto kDetect = TableReader::LineEnd::kDetect;
  const LineEndCase cases[] = {
      {"1\r\n2", kCr, true, false},
      {"1 \r\n2", kCr, false, false},
      {"1\n2", kCr, false, false},
      {"1\x1a\r", kCr, true, true},
      {"1", kCr, true, true},
      {"1 ", kCr, false, false},
      {"1\t2", kCr, false, false},
      // with LF line ends a line feed takes the carriage return's place, and only it
      {"1\n2", kLf, true, false},
      {"1 \n2", kLf, false, false},
      {"1\t\n2", kLf, false, false},
      {"1\r2", kLf, false, false},
      {"1", kLf, true, true},
      // detected: a table with any CR before its end keeps CR line ends
      {"1\n2", kDetect, true, false},
      {"1\n2\n3\r\n", kDetect, false, false},
      {"1\r\n2\n", kDetect, true, false},
      {"1\r2", kDetect, true, false},
      {"1\n2\x1a\r\n", kDetect, true, false},
      {"1 \n2", kDetect, false, false},
  };
  for (const LineEndCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    MemorySource source = SourceOf(c.bytes);
    TableReader table(&source, c.lineEnds);
    EXPECT_EQ(table.ReadTableNumber(), 1.0L);
    // asking twice consumes nothing
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(table.AtTableLineEnd(), c.lineEnd);
      EXPECT_EQ(table.AtTableEnd(), c.end);
    }
  }
}

// The scan for a CR runs ahead of the reading, over chunk borders; whatever it finds, the
// numbers are then read from the start of the table.
TEST(TableReader, DetectsLineEndsBeforeReading) {
  struct Case {
    const char* name;
    std::string bytes;
    bool lineFeedEnds;
    std::uint64_t numbers;
  };
  std::string lines;  // about 170 KB of LF-ended lines: several chunks
  for (int i = 0; i < 30000; ++i) lines += std::to_string(i) + "\n";
  const Case cases[] = {
      {"empty", "", true, 0},
      {"one chunk of LF lines", "0\n1\n2", true, 3},
      {"one chunk with a CR", "0\n1\r\n2", false, 3},
      {"several chunks of LF lines", lines, true, 30000},
      {"a CR in the last chunk", lines + "\r", false, 30000},
      {"a CR after a 26 in a later chunk", lines + "\x1a\r", true, 30000},
      {"a CR after a 26 in the first chunk", "0\n1\x1a" + lines + "\r", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source = SourceOf(c.bytes);
    TableReader table(&source, TableReader::LineEnd::kDetect);
    EXPECT_EQ(table.LineFeedEnds(), c.lineFeedEnds);
    std::uint64_t count = 0;
    for (long double expected = 0; !table.OnlySeparatorsRemain(); ++expected, ++count)
      ASSERT_EQ(table.ReadTableNumber(), expected) << "number " << count;
    EXPECT_EQ(count, c.numbers);
  }
}

// The first token that is not a number, with its line as an editor numbers it, and the tokens
// left in a table that is not read to its end.
TEST(TableReader, TellsTokensThatAreNotNumbersAndTheirLine) {
  struct Case {
    const char* name;
    std::string bytes;
    int read;  // tokens read with ReadTableNumber, the rest skipped
    std::uint64_t tokens;
    std::uint64_t notNumbers;
    std::string first;
    std::uint64_t line;
  };
  const std::string chunk(TableReader::kChunkBytes - 1, ' ');
  const Case cases[] = {
      {"none", "1 2\r\n3", 3, 3, 0, "", 0},
      {"CR LF lines", "1 2\r\n3 x4\r\n5,5", 5, 5, 2, "x4", 2},
      {"CR lines", "1\r2\r\r-", 3, 3, 1, "-", 4},
      {"LF lines", "1\n\n\n2 3 .", 4, 4, 1, ".", 4},
      {"LF CR counts twice", "1\n\r?", 2, 2, 1, "?", 3},
      {"cut after 64 bytes", std::string(64, '7') + "x", 2, 2, 1, "x", 1},
      {"CR LF across a chunk border", chunk + "\r\nfoo", 1, 1, 1, "foo", 2},
      {"cut across a chunk border", chunk.substr(30) + std::string(70, '1') + "x", 2, 2, 1,
       "111111x", 1},
      {"only what is read counts", "1 x\r\ny z", 1, 4, 0, "", 0},
      {"skipped tokens cut after 64 bytes", "1 " + std::string(130, '1'), 1, 4, 0, "", 0},
      {"a 26 ends the count", "1 x 3\x1ay z", 1, 3, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source = SourceOf(c.bytes);
    TableReader table(&source);
    for (int i = 0; i < c.read; ++i) table.ReadTableNumber();
    table.SkipRemainingTokens();
    EXPECT_TRUE(table.AtTableEnd());
    EXPECT_EQ(table.Tokens(), c.tokens);
    EXPECT_EQ(table.NotNumbers(), c.notNumbers);
    EXPECT_EQ(table.FirstNotNumber(), c.first);
    if (c.notNumbers) {
      EXPECT_EQ(table.LineAt(table.FirstNotNumberOffset()), c.line);
    }
  }
}

TEST(TableReader, OnlySeparatorsRemainAfterTheLastNumber) {
  const std::pair<std::string, bool> cases[] = {
      {"1", true},
      {"1 \r\n\t", true},
      {"1\r\n\x1a"
       "2",
       true},
      {"1 2", false},
      {"1\n,", false},
      {"1\x01\x7f", false},
  };
  for (const auto& [bytes, remain] : cases) {
    SCOPED_TRACE(bytes);
    MemorySource source = SourceOf(bytes);
    TableReader table(&source);
    EXPECT_EQ(table.ReadTableNumber(), 1.0L);
    EXPECT_EQ(table.OnlySeparatorsRemain(), remain);
    EXPECT_EQ(table.OnlySeparatorsRemain(), remain);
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
  for (int i = 0; i < count; ++i) bytes += std::to_string(i) + (i % 7 ? " " : "\r\n");
  MemorySource source = SourceOf(bytes);
  TableReader table(&source);
  for (int i = 0; i < count; ++i) ASSERT_EQ(table.ReadTableNumber(), i);
  EXPECT_EQ(table.ReadTableNumber(), 0.0L);
  EXPECT_TRUE(table.AtTableEnd());
}

// Claims more bytes than it can deliver, as a file whose read fails part-way.
class FailingSource final : public ByteSource {
 public:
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
  for (const auto lineEnd :
       {TableReader::LineEnd::kCarriageReturn, TableReader::LineEnd::kDetect}) {
    FailingSource source("1 23 4\r5", 3);
    TableReader table(&source, lineEnd);
    EXPECT_TRUE(table.LineFeedEnds() == (lineEnd == TableReader::LineEnd::kDetect));
    EXPECT_EQ(table.ReadTableNumber(), 1.0L);
    EXPECT_EQ(table.ReadTableNumber(), 2.0L);
    EXPECT_TRUE(table.AtTableEnd());
    EXPECT_EQ(table.ReadTableNumber(), 0.0L);
  }
  // The scan for a CR stops at a failing read of a later chunk; the reading stops there again.
  std::string lines;
  for (int i = 0; i < 40000; ++i) lines += std::to_string(i % 10) + "\n";
  FailingSource source(lines + "\r", TableReader::kChunkBytes + 7);
  TableReader table(&source, TableReader::LineEnd::kDetect);
  EXPECT_TRUE(table.LineFeedEnds());
  std::uint64_t count = 0;
  while (!table.OnlySeparatorsRemain()) {
    ASSERT_EQ(table.ReadTableNumber(), count % 10);
    ++count;
  }
  EXPECT_EQ(count, (TableReader::kChunkBytes + 7 + 1) / 2);
}

TEST(TableReader, PointIsTheDecimalSeparatorInEveryLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8",  "de_DE",
                                      "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"};
  bool found = false;
  for (const char* name : commaLocales) {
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
    if (std::system(command.c_str()) == 0 && ::setenv("LOCPATH", folder.c_str(), 1) == 0 &&
        std::setlocale(LC_ALL, "de_DE.UTF-8") &&
        std::localeconv()->decimal_point == std::string(","))
      found = true;
  }
  if (!found) {
    std::setlocale(LC_ALL, previous.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed, and localedef could not make one";
  }
  const std::string bytes = "1.5 -2.25e1 1,5 0.1";
  MemorySource source = SourceOf(bytes);
  TableReader table(&source);
  const long double values[] = {table.ReadTableNumber(), table.ReadTableNumber(),
                                table.ReadTableNumber(), table.ReadTableNumber()};
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(values[0], 1.5L);
  EXPECT_EQ(values[1], -22.5L);
  EXPECT_EQ(values[2], 0.0L);
  EXPECT_EQ(values[3], 0.1L);
}

}  // namespace
}  // namespace orvanel
