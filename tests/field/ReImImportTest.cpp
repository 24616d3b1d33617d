/*
 * Tests the import of a field from a table of real parts and a table of imaginary parts.
 * ReadReImSamples reads both from memory into a grid of amplitude and phase bytes, and ReadReIm
 * reads them into a LoadedField. CommitLoadedField then writes the LoadedField into a Scene, and
 * the Import helper chains these steps. By the expected values, amplitude is round(255 * |z|) with
 * only the low byte kept, and phase is the angle in degrees times 2/3, so 90 degrees gives 60. The
 * real table sets the layout, one row per CR LF line, while the imaginary table is consumed as a
 * flat run of numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "field/ReImImport.h"
#include "render/Commit.h"
#include "support/Files.h"
#include "support/Stores.h"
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
  // A missing table becomes a null source, which the reader takes as an empty table.
  if (!table) return nullptr;
  return std::make_unique<MemorySource>(reinterpret_cast<const std::uint8_t*>(table->data()),
                                        table->size());
}
// Deleting the overload for temporaries stops a source from outliving the string it reads.
// Import's const Table& parameters are fine: temporaries made for them live until Import returns,
// after its sources are gone.
std::unique_ptr<MemorySource> SourceOf(Table&& table) = delete;

// The import as the viewer runs it: read into a loaded field, then committed to the store.
bool Import(Scene& store, const Table& real, const Table& imaginary, std::string* error) {
  const auto re = SourceOf(real);
  const auto im = SourceOf(imaginary);
  auto loaded = std::make_unique<LoadedField>();
  // The store is changed only after the read succeeds, which lets a failed import leave it as it
  // was.
  if (!ReadReIm(re.get(), im.get(), store.FieldMap, loaded.get(), error)) return false;
  CommitLoadedField(store, store, *loaded);
  return true;
}

// One expected grid cell, indexed grid[x][y]: x is the position within a line and y is the line.
struct Stored {
  int x, y;
  int amplitude, phase;
};

void ExpectSample(const FieldGrid& grid, const Stored& s) {
  const ApSample& got = grid[s.x][s.y];
  EXPECT_EQ(got.amplitude, s.amplitude) << "at [" << s.x << "][" << s.y << "]";
  EXPECT_EQ(got.phase, s.phase) << "at [" << s.x << "][" << s.y << "]";
}

TEST(ImportReIm, WorkedConversions) {
  struct Case {
    const char* re;
    const char* im;
    int amplitude, phase;
  };
  // Worked values: 0.5 + 0.5i has |z| = 0.7071, and 255 * 0.7071 = 180.3 rounds to 180, with 45
  // degrees giving 30. A magnitude of 1.2 gives 306, whose low byte is 50, and 2 gives 510, whose
  // low byte is 254. 8421504 * 255 = 2147483520.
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
    ASSERT_TRUE(Import(*store, c.re, c.im, &error)) << error;
    ExpectSample(store->FieldMap, {0, 0, c.amplitude, c.phase});
  }
}

TEST(ImportReIm, CarriageReturnLineFeedExample) {
  // The real rows pair with the imaginary numbers in reading order: (0,0) is 1, (1,0) is i, (0,1)
  // is -1, (1,1) is 0. The CR LF after the last real number leaves bytes unread, so a third line
  // starts and stores one 0 at (0,2), while (1,2) keeps its 9s.
  const Table real = "1 0\r\n-1 0\r\n";
  const Table imaginary = "0 1 0 0";
  auto grid = std::make_unique<FieldGrid>();
  for (auto& column : *grid) column.fill(ApSample{9, 9});
  ReImCounts counts;
  const auto re = SourceOf(real);
  const auto im = SourceOf(imaginary);
  ASSERT_TRUE(ReadReImSamples(*grid, re.get(), im.get(), &counts, nullptr));
  for (const Stored& s : {Stored{0, 0, 255, 0}, Stored{1, 0, 255, 60}, Stored{0, 1, 255, 120},
                          Stored{1, 1, 0, 0}, Stored{0, 2, 0, 0}}) {
    ExpectSample(*grid, s);
  }
  ExpectSample(*grid, {1, 2, 9, 9});
  // longestLine counts the values of the longest line; lineCount includes that third line.
  EXPECT_EQ(counts.longestLine, 2);
  EXPECT_EQ(counts.lineCount, 3);

  auto store = std::make_unique<Scene>();
  ASSERT_TRUE(Import(*store, real, imaginary, nullptr));
  // The store's extent follows the last column and row written.
  EXPECT_EQ(store->LastCol, 1);
  EXPECT_EQ(store->LastRow, 2);
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Stored samples along a row or a column, from index first to last.
std::vector<Stored> StoredRun(bool alongRow, int first, int last, int amplitude, int phase) {
  // Both ends are inclusive; along a row y stays 0, and along a column x stays 0.
  std::vector<Stored> out;
  for (int i = first; i <= last; ++i) {
    out.push_back(alongRow ? Stored{i, 0, amplitude, phase} : Stored{0, i, amplitude, phase});
  }
  return out;
}

// a is taken by value so the joined list is built without changing the caller's vector.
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
  };
  // square is 1, i, -i, -1 in row order. The imaginary cases must reproduce it however the
  // imaginary table breaks its lines; spare imaginary numbers are ignored.
  const std::vector<Stored> square = {
      {0, 0, 255, 0}, {1, 0, 255, 60}, {0, 1, 255, 180}, {1, 1, 255, 120}};
  // A line ends only where CR LF directly follows a number; a blank before it or a lone LF keeps
  // the same line. A separator after the last number means the end is not yet reached, so one more
  // 0 is read and stored, as at (0,1) and (3,0). Index 256 wraps to 0, so the 257th value, -1,
  // overwrites the 0.5 with (255, 120). A missing imaginary table counts as zeros, so -0.5 gives
  // 127.5, which rounds to 128 at phase 120.
  const Case cases[] = {
      {"blanks before a carriage return merge two lines",
       "1 1 \r\n-1\r\n",
       "",
       {{0, 0, 255, 0}, {1, 0, 255, 0}, {2, 0, 255, 120}, {0, 1, 0, 0}},
       2,
       1},
      {"line feeds alone end no line",
       "1\n-1\n1\n",
       "",
       {{0, 0, 255, 0}, {1, 0, 255, 120}, {2, 0, 255, 0}, {3, 0, 0, 0}},
       3,
       0},
      {"empty and blank lines are skipped",
       "1\r\n\r\n \t \r\n-1",
       "",
       {{0, 0, 255, 0}, {0, 1, 255, 120}},
       0,
       1},
      {"the 257th value of a line lands on column 0", "0.5\n" + Repeat("1\n", 255) + "-1",
       std::nullopt, Join({{0, 0, 255, 120}}, StoredRun(true, 1, 255, 255, 0)), 255, 0},
      {"the 257th line lands on row 0", "0.5\r\n" + Repeat("1\r\n", 255) + "-1", std::nullopt,
       Join({{0, 0, 255, 120}}, StoredRun(false, 1, 255, 255, 0)), 0, 255},
      {"imaginary table laid out like the real one", "1 0\r\n0 -1", "0 1\r\n-1 0", square, 1, 1},
      {"imaginary table in one line", "1 0\r\n0 -1", "0 1 -1 0", square, 1, 1},
      {"imaginary table in other lines, with numbers to spare", "1 0\r\n0 -1",
       "0\r\n1\n-1 \r\n\r\n0 7 7", square, 1, 1},
      {"imaginary table running out",
       "1 0 -1",
       "0 1",
       {{0, 0, 255, 0}, {1, 0, 255, 60}, {2, 0, 255, 120}},
       2,
       0},
      {"missing imaginary table", "-0.5 2", std::nullopt, {{0, 0, 128, 120}, {1, 0, 254, 0}}, 1, 0},
      {"missing real table: one pass", std::nullopt, "-1 5", {{0, 0, 255, 180}}, 0, 0},
      {"empty tables: one pass", "", "", {{0, 0, 0, 0}}, 0, 0},
      {"byte 26 ends the table in the middle of a line",
       "1 -1\x1a 1 1\r\n1",
       "",
       {{0, 0, 255, 0}, {1, 0, 255, 120}},
       1,
       0},
  };
  // A value the import never writes, so any cell it touches beyond the listed ones shows up.
  const ApSample untouched{77, 222};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = std::make_unique<FieldGrid>();
    for (auto& column : *grid) column.fill(untouched);
    ReImCounts counts;
    const auto re = SourceOf(c.real);
    const auto im = SourceOf(c.imaginary);
    ASSERT_TRUE(ReadReImSamples(*grid, re.get(), im.get(), &counts, nullptr));
    auto expected = std::make_unique<FieldGrid>();
    for (auto& column : *expected) column.fill(untouched);
    for (const Stored& s : c.stored) {
      (*expected)[s.x][s.y] = ApSample{std::uint8_t(s.amplitude), std::uint8_t(s.phase)};
    }
    // The whole grid is compared so that a stray write outside the listed cells fails too.
    for (int x = 0; x < kFieldSize; ++x) {
      for (int y = 0; y < kFieldSize; ++y) {
        const ApSample& want = (*expected)[x][y];
        const ApSample& got = (*grid)[x][y];
        ASSERT_EQ(got, want) << "at [" << x << "][" << y << "]: got (" << int(got.amplitude) << ", "
                             << int(got.phase) << ")";
      }
    }
    // These are the largest indices written, which stay 255 after a wrap to 0.
    EXPECT_EQ(counts.lastStoredCol, c.lastCol);
    EXPECT_EQ(counts.lastStoredRow, c.lastRow);
  }
}

// Importing "1 1 1\r\n1" fills (0..2, 0) and (0, 1), so the last column is 2 and the last row is
// 1.
TEST(ImportReIm, ExtentCoversEveryStoredSampleAndBlanksTheRest) {
  auto store = std::make_unique<Scene>();
  // Every cell starts at (7, 33) so cells the import leaves alone can be told apart.
  for (auto& column : store->FieldMap) column.fill(ApSample{7, 33});
  store->MainRaster.Fill(kBlack);
  // The header and scales get values that the import must keep.
  store->MapHeader = {300, 100};
  store->ScaleX = 1.5f;
  store->ScaleY = 2.5f;
  std::string error;
  ASSERT_TRUE(Import(*store, "1 1 1\r\n1", "", &error)) << error;
  EXPECT_EQ(store->LastCol, 2);
  EXPECT_EQ(store->LastRow, 1);
  // inside the extent a sample that no value reaches keeps what it held
  ExpectSample(store->FieldMap, {2, 1, 7, 33});
  ExpectSample(store->FieldMap, {1, 1, 7, 33});
  ExpectSample(store->FieldMap, {0, 1, 255, 0});
  // outside it the amplitude is cleared and the phase kept
  for (const Stored& s : {Stored{3, 0, 0, 33}, Stored{0, 2, 0, 33}, Stored{255, 255, 0, 33}}) {
    ExpectSample(store->FieldMap, s);
  }
  for (int x = 0; x < kFieldSize; ++x) {
    for (int y = 0; y < kFieldSize; ++y) {
      // Pixels inside the extent keep the black fill, and every pixel outside turns white.
      const TColor want = x <= 2 && y <= 1 ? kBlack : kWhite;
      ASSERT_EQ(store->MainRaster.Pixel(x, y), want) << "pixel (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(store->MapHeader, (MapSize{300, 100}));
  EXPECT_EQ(store->ScaleX, 1.5f);
  EXPECT_EQ(store->ScaleY, 2.5f);
  // An imported table does not count as a loaded map.
  EXPECT_FALSE(store->MapLoaded);
}

TEST(ImportReIm, OverflowLeavesTheStoreAsItWas) {
  struct Case {
    const char* name;
    const char* real;
    const char* imaginary;
    const char* message;
  };
  // Worked values: 8421505 * 255 = 2147483775, past 2^31 - 1. For the last case, sqrt(2) * 6e6 *
  // 255 is about 2.16e9, also past it. 1e3000 is read, but its square is out of range, and 1e3
  // over 1e-4940 is 1e4943.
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
        // Each cell gets a pattern that varies with x and y, so any write by the import would
        // show.
        store->FieldMap[x][y] = ApSample{std::uint8_t(x ^ y), std::uint8_t(x + y)};
        store->MainRaster.SetPixel(x, y, Grey(std::uint8_t(x * y)));
      }
    }
    store->LastCol = 40;
    store->LastRow = 30;
    // A full copy of the store, taken before the import and compared after it.
    const auto before = std::make_unique<Scene>(*store);
    std::string error;
    EXPECT_FALSE(Import(*store, c.real, c.imaginary, &error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(store->FieldMap == before->FieldMap);
    EXPECT_TRUE(store->MainRaster == before->MainRaster);
    EXPECT_EQ(store->LastCol, 40);
    EXPECT_EQ(store->LastRow, 30);
    EXPECT_FALSE(store->MapLoaded);
  }
}

TEST(TableNames, ExtensionsReplaced) {
  struct Case {
    const char* path;
    const char* ext;
    const char* want;
  };
  const Case cases[] = {
      {"a.Re", ".re", "a.re"},
      {"/data/run.2/field", ".im", "/data/run.2/field.im"},
      {"/data/a.b.Re", ".re1", "/data/a.b.re1"},
      {"plain", ".im1", "plain.im1"},
  };
  // Only the last extension of the final path part is replaced, and a path without one gets ext
  // appended. The dot in run.2 belongs to a folder and stays.
  for (const Case& c : cases) EXPECT_EQ(ReplaceExtension(c.path, c.ext), c.want) << c.path;

  // TableNamesFor derives both lower-case table names from the picked file, appending 1 in Mathcad
  // mode.
  const TableNames plain = TableNamesFor("/d/x.Re", false);
  const TableNames mathcad = TableNamesFor("/d/x.Re", true);
  EXPECT_EQ(plain.real, "/d/x.re");
  EXPECT_EQ(plain.imaginary, "/d/x.im");
  EXPECT_EQ(mathcad.real, "/d/x.re1");
  EXPECT_EQ(mathcad.imaginary, "/d/x.im1");
}

TEST(ReadPickedTables, FindsTablesWhateverTheLetterCase) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    bool mathcad;
    Stored first, second;
  };
  // In the first case a.re is read instead of the picked a.Re, whose 7 never appears. In Mathcad
  // mode the filtered files give 1 and -1 - i. For -1 - i, |z| = 1.414 and 255 * 1.414 = 360.6
  // rounds to 361, whose low byte is 105, and 225 degrees gives 150.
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
    ASSERT_TRUE(
        ReadPickedTables(folder.File("a.Re"), c.mathcad, loaded.get(), &error))
        << error;
    ExpectSample(loaded->samples, c.first);
    ExpectSample(loaded->samples, c.second);
    // The filter leaves its outputs beside the sources and leaves the stale a.re1 as it was.
    if (c.mathcad) {
      EXPECT_EQ(ReadText(folder.File("a.Re1")), "1 -1\r\n");
      EXPECT_EQ(ReadText(folder.File("a.Im1")), "0 -1");
      EXPECT_EQ(ReadText(folder.File("a.re1")), "0.5 0.5");
    }
  }
}

}  // namespace
}  // namespace orvanel
