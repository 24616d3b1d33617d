/*
 * Checks the import of a complex field from two text tables, one of real parts and one of
 * imaginary parts, into a square grid of amplitude and phase bytes. Tables come from memory
 * through MemorySource or from files found beside a .Re path. ReadReImSamples fills a bare
 * FieldGrid and reports counts, ReadReIm fills a LoadedField with samples and a note, and
 * CommitLoadedField carries that into a Scene. The cases fix how blanks and line ends map numbers
 * to columns and rows, how values become bytes, which notes describe odd tables, that overflow
 * leaves the store untouched, and how table file names are found.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "formats/tables/ReImImport.h"
#include "formats/tables/TablePair.h"
#include "support/Files.h"
#include "support/Outcome.h"
#include "support/Stores.h"
#include "viewer/FieldCommit.h"
#include "viewer/Viewer.h"

namespace orvanel {
namespace {

using test::ReadText;
using test::Scene;
using test::ScratchDir;
using test::WriteText;

// A table given as text, or none at all (a missing file).
using Table = std::optional<std::string>;

// The source reads the table's own bytes: the table must outlive it.
std::unique_ptr<MemorySource> SourceOf(const Table& table) {
  // A missing table gives a null source, which the notes report as missing or unreadable; an empty
  // string gives a zero-byte source instead, which counts as a table of 0 numbers.
  if (!table) return nullptr;
  return std::make_unique<MemorySource>(reinterpret_cast<const std::uint8_t*>(table->data()),
                                        table->size());
}
// Deleting the rvalue overload makes a temporary Table a compile error, so no source can point
// into a string already destroyed.
std::unique_ptr<MemorySource> SourceOf(Table&& table) = delete;

// The import as the viewer runs it: read into a loaded field, then committed to the store.
bool Import(Scene& store, const Table& real, const Table& imaginary, std::string* error) {
  // Both sources live until this function returns; the Table arguments, even temporaries made from
  // string literals at the call, outlive them.
  const auto re = SourceOf(real);
  const auto im = SourceOf(imaginary);
  auto loaded = std::make_unique<LoadedField>();
  // Committing only after a successful read means a failed read leaves the store as it was, which
  // OverflowLeavesTheStoreAsItWas relies on.
  if (!Done(ReadReIm(re.get(), im.get(), loaded.get()), error)) return false;
  CommitLoadedField(store, store, *loaded);
  return true;
}

// The phase of a quotient is found among the quotients where its rounding changes; it must be
// the arctangent's own result everywhere, most of all right at those quotients.
TEST(QuotientSteps, EqualsTheRoundedArctangent) {
  // The reference result: the long double arctangent scaled to 120 steps per half turn and
  // rounded; q = 1 gives a quarter of pi, 30 steps.
  const auto exact = [](long double q) {
    return Round(std::atan(q) * 120 * (1.0L / 3.141592653589793238462643383279502884L));
  };
  // Signed zeros, plus and minus one, and extremes; the 1e4000 magnitudes lie beyond the range of
  // double and need the wider long double.
  std::vector<long double> quotients = {0.0L,   -0.0L, 1.0L,     -1.0L,
                                        1e-10L, 1e10L, -1e4000L, 1e-4000L};
  for (int k = 0; k < 60; ++k) {
    // tan((k + 0.5)·π/120) is where atan(q)·120/π equals k + 0.5, the point where the rounded
    // result steps from k to k + 1; k = 59 gives the last step, just below a quarter turn.
    long double t = std::tan((k + 0.5L) * 3.141592653589793238462643383279502884L / 120);
    for (int s = 0; s < 2; ++s, t = -t) {
      long double below = t, above = t;
      // 64 neighbouring long doubles on each side of every step, so a result off by a single ulp
      // near a step fails.
      for (int n = 0; n < 64; ++n) {
        quotients.push_back(below);
        quotients.push_back(above);
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
      }
      // Two more points slightly off each step: relatively 2^-41 above and 2^-39 below.
      quotients.push_back(t * (1 + 0x1p-41L));
      quotients.push_back(t * (1 - 0x1p-39L));
    }
  }
  // The edges of the buckets the quotients are sorted into: 64 to a binade from 2^-7 to 2^7.
  for (int e = -7; e <= 7; ++e)
    for (int j = 0; j < 64; ++j) {
      // Start of bucket j in binade e, e.g. e = 0, j = 32 gives 1.5; its predecessor toward zero
      // is the last value of the previous bucket.
      const double start = std::ldexp(1.0 + j / 64.0, e);
      for (const double q : {start, std::nextafter(start, 0.0)}) {
        quotients.push_back(q);
        quotients.push_back(-q);
      }
    }
  // A fixed seed makes the 100000 random quotients, ten to a uniform power from -12 to 12 with a
  // random sign, the same on every run.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> exponent(-12, 12);
  for (int i = 0; i < 100000; ++i)
    quotients.push_back((random() % 2 ? -1 : 1) * std::pow(10.0L, exponent(random)));
  // ASSERT stops at the first mismatch and prints that quotient as a double.
  for (long double q : quotients) ASSERT_EQ(QuotientSteps(q), exact(q)) << double(q);
}

// One expected sample at grid[x][y]: x is the number's place within its line and y the line's
// index.
struct Stored {
  int x, y;
  int amplitude, phase;
};

void ExpectSample(const FieldGrid& grid, const Stored& s) {
  const ApSample& got = grid[s.x][s.y];
  EXPECT_EQ(got.amplitude, s.amplitude) << "at [" << s.x << "][" << s.y << "]";
  EXPECT_EQ(got.phase, s.phase) << "at [" << s.x << "][" << s.y << "]";
}

// By these cases, amplitude is 255·|z| rounded, keeping the low byte, and phase counts 240 steps
// per turn from the positive real axis: 0.5 + 0.5i has |z| ≈ 0.707, 180.3 rounds to 180, and its
// eighth of a turn is 30 steps.
TEST(ImportReIm, WorkedConversions) {
  struct Case {
    const char* re;
    const char* im;
    int amplitude, phase;
  };
  const Case cases[] = {
      {"1", "0", 255, 0},
      {"-1", "0", 255, 120},
      {"0", "1", 255, 60},
      {"0", "-1", 255, 180},
      {"0", "0", 0, 0},
      {"0.5", "0.5", 180, 30},
      {"-0.5", "-0.5", 180, 150},
      // magnitudes above 1 keep the low byte of the rounded amplitude: 306 -> 50
      {"1.2", "0", 50, 0},
      // a negative zero real part is replaced by a positive one like any zero
      {"-0", "2", 254, 60},
      // the largest magnitude whose amplitude fits 32 bits: 2^31 - 128 -> low byte 128
      {"8421504", "0", 128, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.re) + ", " + c.im);
    auto store = std::make_unique<Scene>();
    std::string error;
    // Each case imports into a fresh Scene, so nothing of an earlier case remains.
    ASSERT_TRUE(Import(*store, c.re, c.im, &error)) << error;
    ExpectSample(store->fieldMap, {0, 0, c.amplitude, c.phase});
  }
}

TEST(ImportReIm, CarriageReturnLineFeedExample) {
  const Table real = "1 0\r\n-1 0\r\n";
  const Table imaginary = "0 1 0 0";
  auto grid = std::make_unique<FieldGrid>();
  // Filling with 9, 9 marks cells the read never writes, such as [0][2] below.
  for (auto& column : *grid) column.fill(ApSample{9, 9});
  ReImCounts counts;
  const auto re = SourceOf(real);
  const auto im = SourceOf(imaginary);
  // ReadReImSamples writes straight into the grid; its counts show the longest line held 2 numbers
  // and there were 2 lines.
  ASSERT_TRUE(ReadReImSamples(*grid, re.get(), im.get(), &counts));
  for (const Stored& s :
       {Stored{0, 0, 255, 0}, Stored{1, 0, 255, 60}, Stored{0, 1, 255, 120}, Stored{1, 1, 0, 0}}) {
    ExpectSample(*grid, s);
  }
  // the line break after the last number starts no further row
  ExpectSample(*grid, {0, 2, 9, 9});
  EXPECT_EQ(counts.longestLine, 2);
  EXPECT_EQ(counts.lineCount, 2);

  // Through Import the counts become the store's last column and row, 1 and 1: indices of the last
  // stored sample, not sizes.
  auto store = std::make_unique<Scene>();
  ASSERT_TRUE(Import(*store, real, imaginary, nullptr));
  EXPECT_EQ(store->lastCol, 1);
  EXPECT_EQ(store->lastRow, 1);
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Stored samples along a row or a column, from index first to last.
std::vector<Stored> StoredRun(bool alongRow, int first, int last, int amplitude, int phase) {
  std::vector<Stored> out;
  for (int i = first; i <= last; ++i) {
    out.push_back(alongRow ? Stored{i, 0, amplitude, phase} : Stored{0, i, amplitude, phase});
  }
  return out;
}

std::vector<Stored> Join(std::vector<Stored> a, const std::vector<Stored>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ImportReIm, LineStructure) {
  struct Case {
    const char* name;
    Table real;
    Table imaginary;
    std::vector<Stored> stored;  // every sample the import writes, the last write of each
    int lastCol, lastRow;
    int lines;  // the loop's line count
  };
  // Real parts 1, 0, 0, -1 paired with imaginary parts 0, 1, -1, 0 give 1, i, -i and -1, so phases
  // 0, 60, 180 and 120.
  const std::vector<Stored> square = {
      {0, 0, 255, 0}, {1, 0, 255, 60}, {0, 1, 255, 180}, {1, 1, 255, 120}};
  // Real parts 1, -1 / -1, 1 with no imaginary parts: phase 0 for 1 and 120 for -1.
  const std::vector<Stored> signs = {
      {0, 0, 255, 0}, {1, 0, 255, 120}, {0, 1, 255, 120}, {1, 1, 255, 0}};
  const std::vector<Stored> threeInARow = {{0, 0, 255, 0}, {1, 0, 255, 0}, {2, 0, 255, 120}};
  // In the wrap cases 0.5 is stored first at index 0 (127.5 rounds to amplitude 128) and the 257th
  // number, -1, overwrites it, so index 0 ends as 255, 120; a leftover 128 would show the wrap
  // failed. A missing real table or empty tables still make one pass: "-1 5" stores only 0 - i at
  // [0][0], 255, 180, and two empty tables store 0, 0 there.
  const Case cases[] = {
      {"blanks before a carriage return merge two lines", "1 1 \r\n-1\r\n", "", threeInARow, 2, 0,
       1},
      {"line feeds alone end no line in a table with a carriage return",
       "1\n-1\n1\r\n",
       "",
       {{0, 0, 255, 0}, {1, 0, 255, 120}, {2, 0, 255, 0}},
       2,
       0,
       1},
      {"empty and blank lines are skipped",
       "1\r\n\r\n \t \r\n-1",
       "",
       {{0, 0, 255, 0}, {0, 1, 255, 120}},
       0,
       1,
       2},
      {"blanks after the last number end the table", "1 1 -1 \t ", "", threeInARow, 2, 0, 1},
      {"line breaks and blanks after the last number end the table", "1 1 -1\r\n \r\n\t\r\n", "",
       threeInARow, 2, 0, 1},
      {"the 257th value of a line lands on column 0", "0.5 " + Repeat("1 ", 255) + "-1",
       std::nullopt, Join({{0, 0, 255, 120}}, StoredRun(true, 1, 255, 255, 0)), 255, 0, 1},
      {"the 257th line lands on row 0", "0.5\r\n" + Repeat("1\r\n", 255) + "-1\r\n", std::nullopt,
       Join({{0, 0, 255, 120}}, StoredRun(false, 1, 255, 255, 0)), 0, 255, 255},
      {"LF lines are rows", "1 -1\n-1 1\n", "", signs, 1, 1, 2},
      {"LF lines without a line break after the last", "1 -1\n-1 1", "", signs, 1, 1, 2},
      {"blanks before a line feed merge two lines", "1 1 \n-1\n", "", threeInARow, 2, 0, 1},
      {"empty and blank LF lines are skipped", "\n1 -1\n\n \t \n-1 1\n\n", "", signs, 1, 1, 2},
      {"a CR after a 26 leaves LF line ends",
       "1 -1\n-1\x1a 1\r\n1",
       "",
       {{0, 0, 255, 0}, {1, 0, 255, 120}, {0, 1, 255, 120}},
       1,
       1,
       2},
      {"the 257th LF line lands on row 0", "0.5\n" + Repeat("1\n", 255) + "-1", std::nullopt,
       Join({{0, 0, 255, 120}}, StoredRun(false, 1, 255, 255, 0)), 0, 255, 255},
      {"imaginary table laid out like the real one", "1 0\r\n0 -1", "0 1\r\n-1 0", square, 1, 1, 2},
      {"imaginary table in one line", "1 0\r\n0 -1", "0 1 -1 0", square, 1, 1, 2},
      {"imaginary table in other lines, with numbers to spare", "1 0\r\n0 -1",
       "0\r\n1\n-1 \r\n\r\n0 7 7", square, 1, 1, 2},
      {"imaginary table running out",
       "1 0 -1",
       "0 1",
       {{0, 0, 255, 0}, {1, 0, 255, 60}, {2, 0, 255, 120}},
       2,
       0,
       1},
      {"missing imaginary table",
       "-0.5 2",
       std::nullopt,
       {{0, 0, 128, 120}, {1, 0, 254, 0}},
       1,
       0,
       1},
      {"missing real table: one pass", std::nullopt, "-1 5", {{0, 0, 255, 180}}, 0, 0, 1},
      {"empty tables: one pass", "", "", {{0, 0, 0, 0}}, 0, 0, 1},
      {"a table of separators: one pass", " \r\n\t\n", "-1 0", {{0, 0, 255, 180}}, 0, 0, 1},
      {"byte 26 ends the table in the middle of a line",
       "1 -1\x1a 1 1\r\n1",
       "",
       {{0, 0, 255, 0}, {1, 0, 255, 120}},
       1,
       0,
       1},
  };
  // Cells the import must not reach hold 77, 222, a value no case writes, so any stray write
  // shows.
  const ApSample untouched{77, 222};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = std::make_unique<FieldGrid>();
    for (auto& column : *grid) column.fill(untouched);
    ReImCounts counts;
    const auto re = SourceOf(c.real);
    const auto im = SourceOf(c.imaginary);
    ASSERT_TRUE(ReadReImSamples(*grid, re.get(), im.get(), &counts));
    auto expected = std::make_unique<FieldGrid>();
    for (auto& column : *expected) column.fill(untouched);
    for (const Stored& s : c.stored) {
      (*expected)[s.x][s.y] = ApSample{std::uint8_t(s.amplitude), std::uint8_t(s.phase)};
    }
    // Every cell is compared, not only the stored ones; the ASSERT ends the whole test at the
    // first difference, so later cases do not run.
    for (int x = 0; x < kFieldSize; ++x) {
      for (int y = 0; y < kFieldSize; ++y) {
        const ApSample& want = (*expected)[x][y];
        const ApSample& got = (*grid)[x][y];
        ASSERT_EQ(got, want) << "at [" << x << "][" << y << "]: got (" << int(got.amplitude) << ", "
                             << int(got.phase) << ")";
      }
    }
    // The largest index stored to, not the index last written: in the 257th-value case the final
    // write lands on column 0 yet the expected last column is 255.
    EXPECT_EQ(counts.lastStoredCol, c.lastCol);
    EXPECT_EQ(counts.lastStoredRow, c.lastRow);
    EXPECT_EQ(counts.lineCount, c.lines);
  }
}

// Before the import every sample is 7, 33, every pixel black, and a map header and scales are set.
TEST(ImportReIm, ExtentCoversEveryStoredSampleAndBlanksTheRest) {
  auto store = std::make_unique<Scene>();
  for (auto& column : store->fieldMap) column.fill(ApSample{7, 33});
  store->field.Fill(kBlack);
  store->mapHeader = {300, 100};
  store->scaleX = 1.5f;
  store->scaleY = 2.5f;
  std::string error;
  // Three numbers on row 0 and one on row 1 give an extent of columns 0 to 2 and rows 0 to 1.
  ASSERT_TRUE(Import(*store, "1 1 1\r\n1", "", &error)) << error;
  EXPECT_EQ(store->lastCol, 2);
  EXPECT_EQ(store->lastRow, 1);
  // inside the extent a sample that no value reaches is zero: nothing of the earlier field
  ExpectSample(store->fieldMap, {2, 1, 0, 0});
  ExpectSample(store->fieldMap, {1, 1, 0, 0});
  ExpectSample(store->fieldMap, {0, 1, 255, 0});
  // outside it the amplitude is cleared and the phase kept
  for (const Stored& s : {Stored{3, 0, 0, 33}, Stored{0, 2, 0, 33}, Stored{255, 255, 0, 33}}) {
    ExpectSample(store->fieldMap, s);
  }
  // Every pixel in the 3 x 2 extent is black, even where the amplitude is 0, and every pixel
  // outside it is white.
  for (int x = 0; x < kFieldSize; ++x) {
    for (int y = 0; y < kFieldSize; ++y) {
      const Rgb want = x <= 2 && y <= 1 ? kBlack : kWhite;
      ASSERT_EQ(store->field.Pixel(x, y), want) << "pixel (" << x << ", " << y << ")";
    }
  }
  // The map header and scales keep their values, while mapLoaded ends false.
  EXPECT_EQ(store->mapHeader, (MapSize{300, 100}));
  EXPECT_EQ(store->scaleX, 1.5f);
  EXPECT_EQ(store->scaleY, 2.5f);
  EXPECT_FALSE(store->mapLoaded);
}

// ReadReIm alone, with no commit, must rewrite every sample and replace the note.
TEST(ImportReIm, NothingOfAnEarlierImportIsLeft) {
  auto loaded = std::make_unique<LoadedField>();
  for (auto& column : loaded->samples) column.fill(ApSample{7, 33});
  loaded->note = "earlier";
  const std::string real = "1 1 1\r\n1";
  MemorySource re(reinterpret_cast<const std::uint8_t*>(real.data()), real.size());
  // An empty source rather than a missing one, so the note counts 0 imaginary numbers instead of
  // naming a missing table.
  MemorySource im(nullptr, 0);
  ASSERT_TRUE(ReadReIm(&re, &im, loaded.get()));
  for (int x = 0; x < kFieldSize; ++x) {
    for (int y = 0; y < kFieldSize; ++y) {
      // Only the four values written, 1, 1, 1 on row 0 and 1 at [0][1], are 255, 0; every other
      // cell is zeroed.
      const ApSample want =
          (x <= 2 && y == 0) || (x == 0 && y == 1) ? ApSample{255, 0} : ApSample{};
      ASSERT_EQ(loaded->samples[x][y], want) << "at [" << x << "][" << y << "]";
    }
  }
  EXPECT_EQ(
      loaded->note,
      "Unequal tables: the real-part table holds 4 numbers, the imaginary-part table holds 0; "
      "the last 4 imaginary parts read as 0.");
}

// The notes that tell how odd tables were read: each case read from memory, where the tables
// have no names, and from files, where the notes name them ({re} and {im} stand for the names).
TEST(ImportReIm, NotesTellWhatIsLikelyNotMeant) {
  struct Case {
    const char* name;
    Table real;
    Table imaginary;
    std::string note;
  };
  // 255 copies of "1 " plus "1" make a line of exactly 256 numbers, which does not wrap; with the
  // extra "1" the real table holds 257, as many as the imaginary one, so no note is expected.
  const std::string row256 = Repeat("1 ", 255) + "1\r\n";
  const Case cases[] = {
      {"clean tables", "1 0\r\n0 1\r\n", "0 1\r\n1 0\r\n", ""},
      {"clean tables of one line each", "1 0\n", "0 1\n", ""},
      {"clean empty tables", "", "", ""},
      {"a line of 256 numbers", row256 + "1", Repeat("0 ", 257), ""},
      {"missing imaginary table", "1 2", std::nullopt,
       "Missing or unreadable: {im}; every imaginary part reads as 0."},
      {"missing real table", std::nullopt, "1",
       "Missing or unreadable: {re}; the field is a single sample."},
      {"missing tables", std::nullopt, std::nullopt,
       "Missing or unreadable: {re}; the field is a single sample.\n"
       "Missing or unreadable: {im}; every imaginary part reads as 0."},
      {"fewer imaginary parts", "1 2 3", "1",
       "Unequal tables: {re} holds 3 numbers, {im} holds 1; the last 2 imaginary parts read as "
       "0."},
      {"one imaginary part fewer", "1 2", "1",
       "Unequal tables: {re} holds 2 numbers, {im} holds 1; the last imaginary part reads as 0."},
      {"more imaginary parts", "1 2", "1 2 3 4 5",
       "Unequal tables: {re} holds 2 numbers, {im} holds 5; the last 3 numbers of {im} are not "
       "used."},
      {"one imaginary part more", "1", "1 2",
       "Unequal tables: {re} holds 1 number, {im} holds 2; the last number of {im} is not used."},
      // the empty real-part table still takes the first imaginary part
      {"an empty real-part table", " \r\n", "5",
       "Unequal tables: {re} holds 0 numbers, {im} holds 1."},
      {"tokens that are not numbers", "1 x2\r\n3 4,5 6", "1 1 1 1 1",
       "Not numbers: 2 tokens, the first \"x2\" on line 1 of {re}; they read as 0."},
      {"a token that is not a number in the imaginary table", "1 1 1", "1\r2\r\n\nfoo",
       "Not a number: \"foo\" on line 4 of {im}; it reads as 0."},
      {"bytes that are not text shown as such",
       "\xe2\x88\x92"
       "1 1\xb5\x7f",
       "1 1",
       "Not numbers: 2 tokens, the first \"\xe2\x88\x92"
       "1\" on line 1 of {re}; they read as "
       "0."},
      {"a token cut in the middle of a character", std::string(63, '0') + "\xc2\xb5", "0 0",
       "Not numbers: 2 tokens, the first \"" + std::string(63, '0') +
           "\\xc2\" on line 1 of {re}; they read as 0."},
      {"a wrapped line", "1\r\n" + Repeat("1 ", 257), Repeat("0 ", 258),
       "Wrapped line: line 2 of {re} holds more than 256 numbers; those after the 256th "
       "overwrite the start of its row."},
      {"LF line ends", "1 2\n3 4\n", "0 0 0 0",
       "Read with LF line ends: {re} holds no carriage return, so each line feed ends a row."},
      {"several findings, one line each", "1 x\n" + Repeat("1 ", 300) + "\n", "0",
       "Unequal tables: {re} holds 302 numbers, {im} holds 1; the last 301 imaginary parts read "
       "as 0.\n"
       "Not a number: \"x\" on line 1 of {re}; it reads as 0.\n"
       "Wrapped line: line 2 of {re} holds more than 256 numbers; those after the 256th "
       "overwrite the start of its row.\n"
       "Read with LF line ends: {re} holds no carriage return, so each line feed ends a row."},
  };
  // Puts the table names in place of {re} and {im}; 4 is the length of either mark.
  const auto named = [](std::string note, const TableNames& names) {
    for (const auto& [mark, name] : {std::pair{"{re}", names.real}, {"{im}", names.imaginary}})
      for (std::size_t at; (at = note.find(mark)) != std::string::npos;) note.replace(at, 4, name);
    return note;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = std::make_unique<LoadedField>();
    const auto re = SourceOf(c.real);
    const auto im = SourceOf(c.imaginary);
    std::string error;
    ASSERT_TRUE(Done(ReadReIm(re.get(), im.get(), loaded.get()), &error)) << error;
    // Read from memory the tables have no names, so the note uses kUnnamedTables.
    EXPECT_EQ(loaded->note, named(c.note, kUnnamedTables));

    // The same tables as files t.re and t.im; a table that is nullopt is not written, so its file
    // is missing.
    ScratchDir folder;
    const TableNames files{folder.File("t.re"), folder.File("t.im")};
    if (c.real) WriteText(files.real, *c.real);
    if (c.imaginary) WriteText(files.imaginary, *c.imaginary);
    // Given t.Re, ReadReImFiles must find the lower-case .re and .im files; the loaded field is
    // reused, so the memory read's note must be replaced, not added to.
    ASSERT_TRUE(Done(ReadReImFiles(folder.File("t.Re"), loaded.get()), &error)) << error;
    EXPECT_EQ(loaded->note, named(c.note, files));
  }
}

TEST(ImportReIm, OverflowLeavesTheStoreAsItWas) {
  struct Case {
    const char* name;
    const char* real;
    const char* imaginary;
    const char* message;
  };
  // Traced values: 1e3 / 1e-4940 is about 1e4943, past the range; 1e3000 is read but its square,
  // 1e6000, is not; 8421505 × 255 = 2147483775, above 2^31 − 1 = 2147483647; 6e6 and −6e6 give |z|
  // ≈ 8485281, above 8421504.
  const Case cases[] = {
      {"a number beyond the range", "1 2 1e5000", "", "Floating point overflow"},
      {"a square beyond the range", "1 2\r\n1e3000", "", "Floating point overflow"},
      {"a quotient beyond the range", "1 1e-4940", "0 1e3", "Floating point overflow"},
      {"amplitude past 32 bits", "1 8421505", "", "Invalid floating point operation"},
      {"amplitude past 32 bits from both parts", "6e6", "-6e6", "Invalid floating point operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_unique<Scene>();
    for (int x = 0; x < kFieldSize; ++x) {
      for (int y = 0; y < kFieldSize; ++y) {
        // Byte patterns that differ between neighbouring cells, so any write by a failed import
        // shows in the comparison.
        store->fieldMap[x][y] = ApSample{std::uint8_t(x ^ y), std::uint8_t(x + y)};
        store->field.SetPixel(x, y, Grey(std::uint8_t(x * y)));
      }
    }
    store->lastCol = 40;
    store->lastRow = 30;
    // A full copy of the scene to compare against after the failed import.
    const auto before = std::make_unique<Scene>(*store);
    std::string error;
    EXPECT_FALSE(Import(*store, c.real, c.imaginary, &error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(store->fieldMap == before->fieldMap);
    EXPECT_TRUE(store->field == before->field);
    EXPECT_EQ(store->lastCol, 40);
    EXPECT_EQ(store->lastRow, 30);
    EXPECT_FALSE(store->mapLoaded);
  }
}

TEST(TableNames, ExtensionsReplaced) {
  struct Case {
    const char* path;
    const char* ext;
    const char* want;
  };
  // Only the suffix after the last dot of the last path part is replaced, letter case included;
  // the dot in run.2 lies in a directory, so there the extension is appended.
  const Case cases[] = {
      {"a.Re", ".re", "a.re"},
      {"/data/run.2/field", ".im", "/data/run.2/field.im"},
      {"/data/a.b.Re", ".re1", "/data/a.b.re1"},
      {"plain", ".im1", "plain.im1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceExtension(c.path, c.ext), c.want) << c.path;

  // The flag picks .re1 and .im1 instead of .re and .im for the same path.
  const TableNames plain = TableNamesFor("/d/x.Re", false);
  const TableNames mathcad = TableNamesFor("/d/x.Re", true);
  EXPECT_EQ(plain.real, "/d/x.re");
  EXPECT_EQ(plain.imaginary, "/d/x.im");
  EXPECT_EQ(mathcad.real, "/d/x.re1");
  EXPECT_EQ(mathcad.imaginary, "/d/x.im1");
}

TEST(ReadTablePair, FindsTablesWhateverTheLetterCase) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    bool mathcad;
    Stored first, second;
  };
  // With both a.Re and a.re present, a.re is read, not the 7 in a.Re; with only a.Re and a.IM,
  // those are read. In Mathcad mode "1-1" is read as 1 and -1 and paired with 0 and -1: -1 - i has
  // |z| = √2, 255√2 ≈ 360.6 → 361, low byte 105, and an angle of −3/8 turn, −90 steps, 150.
  // Without files the read still succeeds with 0, 0 samples.
  const Case cases[] = {
      {"names as made",
       {{"a.Re", "7"}, {"a.re", "1 0"}, {"a.im", "0 1"}},
       false,
       {0, 0, 255, 0},
       {1, 0, 255, 60}},
      {"names in other letter case",
       {{"a.Re", "1 0"}, {"a.IM", "0 1"}},
       false,
       {0, 0, 255, 0},
       {1, 0, 255, 60}},
      // the filter writes a.Re1 and a.Im1; a stale a.re1 must not be read in their place
      {"Mathcad mode reads what the filter wrote",
       {{"a.Re", "1-1\r\n"}, {"a.Im", "0-1"}, {"a.re1", "0.5 0.5"}},
       true,
       {0, 0, 255, 0},
       {1, 0, 105, 150}},
      {"missing tables", {}, false, {0, 0, 0, 0}, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    for (const auto& [name, bytes] : c.files) WriteText(folder.File(name), bytes);
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    ASSERT_TRUE(Done(ReadTablePair(folder.File("a.Re"), c.mathcad, loaded.get()), &error)) << error;
    ExpectSample(loaded->samples, c.first);
    ExpectSample(loaded->samples, c.second);
    // After a Mathcad read the filtered copies a.Re1 and a.Im1 hold the numbers split by blanks,
    // and the stale a.re1 keeps its bytes.
    if (c.mathcad) {
      EXPECT_EQ(ReadText(folder.File("a.Re1")), "1 -1\r\n");
      EXPECT_EQ(ReadText(folder.File("a.Im1")), "0 -1");
      EXPECT_EQ(ReadText(folder.File("a.re1")), "0.5 0.5");
    }
  }
}

}  // namespace
}  // namespace orvanel
