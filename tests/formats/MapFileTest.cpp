/*
 * Tests the map loader by writing map files, loading them into a Scene already full of non-default
 * values, and comparing every member of the store with the state it should reach.
 * ExpectedAfterLoad builds that state from the store before the load, using NearestPick to pick
 * which map column and row each display cell shows. Refused, missing and cut-short files must name
 * the file and the problem, and leave the store exactly as it was. A sparse file of 65535 x 65535
 * samples checks that the picking reaches the right bytes of a large map.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/map/MapFile.h"
#include "model/Legend.h"
#include "support/Files.h"
#include "support/Maps.h"
#include "support/Outcome.h"
#include "support/ShortReadSource.h"
#include "support/Stores.h"

namespace orvanel {
namespace {

namespace fs = std::filesystem;

using test::Scene;
using test::ScratchDir;

// Column in the amplitude byte, row in the phase byte: a wrong pick by one shows in either.
ApSample Pattern(int c, int r) {
  // Only the low byte of c and r is kept, so maps wider or taller than 256 repeat the pattern; the
  // checks of picks past 255 compare whole samples and use Pattern the same way.
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(r & 0xFF)};
}

std::vector<std::uint8_t> MapBytes(int w, int h, const test::SampleAt& sample = Pattern) {
  return test::ApmBytes(w, h, sample);
}

// A store whose every item differs from its start value, so that a load that writes where it
// should not, or misses a write, shows.
Scene BusyStore() {
  Scene store;
  // Every cell gets amplitude 200, and the phase varies with position. A load that zeroes an
  // amplitude or leaves a stale phase therefore differs from this start.
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store.fieldMap[x][y] = {200, static_cast<std::uint8_t>((3 * x + y) % kPhaseSteps)};
  BuildLegend(store.legendMap);
  store.lastCol = 17;
  store.lastRow = 33;
  store.mapHeader = {18, 34};
  store.scaleX = 0.5f;
  store.scaleY = 0.25f;
  store.mapLoaded = true;
  store.phaseOffset = 12;
  store.prevPhaseOffset = 7;
  store.animStep = 5;
  store.markerX = 40;
  store.markerY = 21;
  store.field.Fill(Grey(17));
  store.legend.Fill(Grey(99));
  return store;
}

template <class Grid>
testing::AssertionResult SameGrid(const Grid& actual, const Grid& expected) {
  // The loop bounds come from expected. The first differing cell is reported with both of its
  // bytes, so a failure shows where the picking went wrong and not just that it did.
  for (std::size_t x = 0; x < expected.size(); ++x)
    for (std::size_t y = 0; y < expected[x].size(); ++y)
      if (!(actual[x][y] == expected[x][y]))
        return testing::AssertionFailure()
               << "first difference at [" << x << "][" << y << "]: amplitude "
               << int(actual[x][y].amplitude) << " phase " << int(actual[x][y].phase)
               << ", expected " << int(expected[x][y].amplitude) << " "
               << int(expected[x][y].phase);
  return testing::AssertionSuccess();
}

void ExpectSameStore(const Scene& actual, const Scene& expected) {
  EXPECT_TRUE(SameGrid(actual.fieldMap, expected.fieldMap));
  EXPECT_TRUE(SameGrid(actual.legendMap, expected.legendMap));
  EXPECT_EQ(actual.lastCol, expected.lastCol);
  EXPECT_EQ(actual.lastRow, expected.lastRow);
  EXPECT_EQ(actual.mapHeader, expected.mapHeader);
  EXPECT_EQ(actual.scaleX, expected.scaleX);
  EXPECT_EQ(actual.scaleY, expected.scaleY);
  EXPECT_EQ(actual.mapLoaded, expected.mapLoaded);
  EXPECT_EQ(actual.phaseOffset, expected.phaseOffset);
  EXPECT_EQ(actual.prevPhaseOffset, expected.prevPhaseOffset);
  EXPECT_EQ(actual.animStep, expected.animStep);
  EXPECT_EQ(actual.markerX, expected.markerX);
  EXPECT_EQ(actual.markerY, expected.markerY);
  EXPECT_TRUE(test::SameRaster(actual.field, expected.field));
  EXPECT_TRUE(test::SameRaster(actual.legend, expected.legend));
}

// The map index nearest to k * n / 255 in exact arithmetic; n / 255 never makes an exact half,
// and for these sizes the single-precision factor does not move any pick.
int NearestPick(int k, int n) {
  if (n <= kFieldSize) return k;
  // The expression is floor(k * n / 255 + 1/2) in integers. For k = 3 and n = 300 it is (1800 +
  // 255) / 510 = 4, which is entry 3 of kPicksOf300. For k = 255 and n = 300 it gives 300, one
  // past the map, so the clamp makes it 299.
  const int nearest = (2 * k * n + 255) / 510;
  return nearest < n ? nearest : n - 1;
}

// What a load of a Pattern map of w x h must leave, starting from `before`.
Scene ExpectedAfterLoad(const Scene& before, int w, int h, float scaleX, float scaleY, int lastCol,
                        int lastRow) {
  Scene after = before;
  after.mapHeader = {static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
  after.scaleX = scaleX;
  after.scaleY = scaleY;
  after.lastCol = static_cast<std::uint8_t>(lastCol);
  after.lastRow = static_cast<std::uint8_t>(lastRow);
  for (int x = 0; x < kFieldSize; ++x) {
    for (int y = 0; y < kFieldSize; ++y) {
      // Cells past lastCol or lastRow keep their phase, but their amplitude becomes 0 and their
      // pixel white. Cells inside keep the raster as it was before the load.
      if (x > lastCol || y > lastRow) {
        after.fieldMap[x][y].amplitude = 0;
        after.field.SetPixel(x, y, kWhite);
      } else {
        after.fieldMap[x][y] = Pattern(NearestPick(x, w), NearestPick(y, h));
      }
    }
  }
  return after;
}

struct LoadCase {
  const char* name;
  int w, h;
  float scaleX, scaleY;
  int lastCol, lastRow;
  // These are checked separately from ExpectedAfterLoad, so a wrong NearestPick cannot hide a
  // wrong pick at the edge.
  int lastPickCol, lastPickRow;  // the map column and row shown at lastCol and lastRow
  std::vector<int> firstCols;    // map columns shown at the first display columns
  std::vector<int> firstRows;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class MapFit : public testing::TestWithParam<LoadCase> {};

TEST_P(MapFit, FitsAndPicks) {
  const LoadCase& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("map.apm");
  test::WriteFileBytes(path, MapBytes(c.w, c.h));
  Scene store = BusyStore();
  const Scene before = store;

  std::string error;
  ASSERT_TRUE(Done(test::LoadMapInto(store, path), &error)) << error;

  ExpectSameStore(store,
                  ExpectedAfterLoad(before, c.w, c.h, c.scaleX, c.scaleY, c.lastCol, c.lastRow));
  // Display row 0 always shows map row 0, so this cell checks only the column picked at lastCol.
  // The next check does the same for the row.
  EXPECT_EQ(store.fieldMap[c.lastCol][0], Pattern(c.lastPickCol, 0));
  EXPECT_EQ(store.fieldMap[0][c.lastRow], Pattern(0, c.lastPickRow));
  // Each entry is compared with the amplitude byte, which is the map column mod 256; every listed
  // pick is below 256, so it is compared as it stands.
  for (std::size_t k = 0; k < c.firstCols.size(); ++k)
    EXPECT_EQ(store.fieldMap[k][0].amplitude, c.firstCols[k]) << "display column " << k;
  for (std::size_t k = 0; k < c.firstRows.size(); ++k)
    EXPECT_EQ(store.fieldMap[0][k].phase, c.firstRows[k]) << "display row " << k;
}

// These are NearestPick(k, 300) and NearestPick(k, 512) for k = 0 upwards; for example, (2 * 1 *
// 300 + 255) / 510 = 1 and (2 * 3 * 512 + 255) / 510 = 6.
const std::vector<int> kPicksOf300 = {0, 1, 2, 4, 5, 6, 7, 8, 9, 11};
const std::vector<int> kPicksOf512 = {0, 2, 4, 6, 8, 10};

// The 256 x 256 case also carries phase bytes 240..255 (rows 240..255) through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MapFit,
    testing::Values(
        LoadCase{"OneToOne256", 256, 256, 1.0f, 1.0f, 255, 255, 255, 255, {}, {}},
        LoadCase{"Small100x50", 100, 50, 1.0f, 1.0f, 99, 49, 99, 49, {}, {}},
        LoadCase{
            "Wide300x100", 300, 100, float(300.0L / 255), 1.0f, 255, 99, 299, 99, kPicksOf300, {}},
        LoadCase{
            "Tall100x300", 100, 300, 1.0f, float(300.0L / 255), 99, 255, 99, 299, {}, kPicksOf300},
        LoadCase{"Large512", 512, 512, float(512.0L / 255), float(512.0L / 255), 255, 255, 511, 511,
                 kPicksOf512, kPicksOf512},
        LoadCase{
            "Just257", 257, 256, float(257.0L / 255), 1.0f, 255, 255, 256, 255, {0, 1, 2, 3}, {}},
        LoadCase{"Single1x1", 1, 1, 1.0f, 1.0f, 0, 0, 0, 0, {}, {}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(MapLoad, SmallMapAfterFullMapLeavesNothingOutside) {
  ScratchDir dir;
  test::WriteFileBytes(dir.File("full.apm"), MapBytes(256, 256));
  test::WriteFileBytes(dir.File("small.apm"), MapBytes(100, 50));
  Scene store = BusyStore();
  std::string error;
  ASSERT_TRUE(Done(test::LoadMapInto(store, dir.File("full.apm")), &error)) << error;
  // Without this, the raster would still hold the Grey(17) of BusyStore and could not show that
  // cells outside the small map are painted white.
  store.field.Fill(Grey(60));  // the picture a view would have drawn of the full map
  const Scene before = store;

  ASSERT_TRUE(Done(test::LoadMapInto(store, dir.File("small.apm")), &error)) << error;
  ExpectSameStore(store, ExpectedAfterLoad(before, 100, 50, 1.0f, 1.0f, 99, 49));
}

TEST(MapLoad, PhaseBytesAbove239AreCopied) {
  // A 16 x 1 map whose phase bytes run from 240 to 255 in one row, with the same amplitude
  // everywhere.
  std::vector<std::uint8_t> bytes = MapBytes(16, 1, [](int c, int) {
    return ApSample{9, static_cast<std::uint8_t>(240 + c)};
  });
  MemorySource source(bytes);
  Scene store;
  std::string error;
  ASSERT_TRUE(Done(test::LoadMapFrom(store, source, "phases"), &error)) << error;
  for (int x = 0; x < 16; ++x) EXPECT_EQ(store.fieldMap[x][0].phase, 240 + x);
}

TEST(MapLoad, EncodeGivesBackTheFileOfAFittingMap) {
  const std::vector<std::uint8_t> bytes = MapBytes(100, 50);
  MemorySource source(bytes);
  Scene store = BusyStore();
  std::string error;
  ASSERT_TRUE(Done(test::LoadMapFrom(store, source, "map"), &error)) << error;
  // At 100 x 50 every display cell shows one map sample, so encoding the store must give back the
  // file byte for byte.
  EXPECT_EQ(EncodeMap(store), bytes);
}

TEST(MapLoad, ShortReadMidLoadIsRefused) {
  std::vector<std::uint8_t> bytes = MapBytes(300, 300);
  const std::uint64_t full = bytes.size();
  bytes.resize(bytes.size() / 2);
  // The source is given half the bytes but reports the full size, so the header check passes and
  // the read fails partway through the samples. That is the case where a partial write into the
  // store would show.
  ShortReadSource source(bytes.data(), bytes.size(), full);
  Scene store = BusyStore();
  const Scene before = store;
  std::string error;
  EXPECT_FALSE(Done(test::LoadMapFrom(store, source, "cut.apm"), &error));
  EXPECT_NE(error.find("cut.apm"), std::string::npos) << error;
  EXPECT_NE(error.find("stopped"), std::string::npos) << error;
  ExpectSameStore(store, before);
}

std::vector<std::uint8_t> Header(int w, int h, std::size_t sampleBytes) {
  // A height of 0 yields just the 4-byte header, as the byte counts in the ShortByOne and
  // SizeWrapsIn32Bits messages bear out. The height is then patched in, and the given number of
  // 0x5A filler bytes follows.
  std::vector<std::uint8_t> bytes = MapBytes(w, 0);
  bytes[2] = static_cast<std::uint8_t>(h & 0xFF);
  bytes[3] = static_cast<std::uint8_t>(h >> 8);
  bytes.resize(bytes.size() + sampleBytes, 0x5A);
  return bytes;
}

struct RefusalCase {
  const char* name;
  enum { kMissing, kFolder, kBytes } kind;
  std::vector<std::uint8_t> bytes;
  const char* problem;  // part of the message that names the problem
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class MapRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(MapRefusal, NamesTheFileAndChangesNothing) {
  const RefusalCase& c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("bad.apm");
  // For kMissing nothing is created at the path, so opening it must fail.
  if (c.kind == RefusalCase::kFolder) fs::create_directory(path);
  if (c.kind == RefusalCase::kBytes) test::WriteFileBytes(path, c.bytes);

  test::WriteFileBytes(dir.File("good.apm"), MapBytes(100, 50));
  Scene store = BusyStore();
  std::string error;
  // The good map is loaded first so that the state the refusal must keep includes a loaded map,
  // not only BusyStore's values.
  ASSERT_TRUE(Done(test::LoadMapInto(store, dir.File("good.apm")), &error)) << error;
  const Scene before = store;

  error.clear();
  EXPECT_FALSE(Done(test::LoadMapInto(store, path), &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(c.problem), std::string::npos) << error;
  ExpectSameStore(store, before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MapRefusal,
    testing::Values(RefusalCase{"Missing", RefusalCase::kMissing, {}, "cannot open"},
                    RefusalCase{"Folder", RefusalCase::kFolder, {}, "folder"},
                    RefusalCase{"Empty", RefusalCase::kBytes, {}, "4-byte header"},
                    RefusalCase{"ThreeBytes", RefusalCase::kBytes, {10, 0, 10}, "4-byte header"},
                    RefusalCase{"ZeroWidth", RefusalCase::kBytes, Header(0, 5, 10), "no field"},
                    RefusalCase{"ZeroHeight", RefusalCase::kBytes, Header(5, 0, 10), "no field"},
                    RefusalCase{"ShortByOne", RefusalCase::kBytes, Header(10, 10, 199),
                                "needs 204 bytes, the file holds 203"},
                    // 2 * 65535 * 32769 wraps to 65534 in 32 bits, which this file would satisfy.
                    RefusalCase{"SizeWrapsIn32Bits", RefusalCase::kBytes,
                                Header(65535, 32769, 65534),
                                "needs 4295032834 bytes, the file holds 65538"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(MapLoad, LargeSparseMapReadsOnlyWhatItShows) {
  constexpr int kSide = 65535;
  // This is 4 + 2 * 65535 * 65535 bytes, about 8 GiB. ftruncate makes all of it except the written
  // samples a hole that reads as zeros.
  constexpr std::uint64_t kFileBytes = kMapHeaderBytes + 2ull * kSide * kSide;
  ScratchDir dir;
  const std::string path = dir.File("huge.apm");
  {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::uint8_t header[] = {0xFF, 0xFF, 0xFF, 0xFF};
    bool written = ::pwrite(fd, header, sizeof header, 0) == 4;
    if (::ftruncate(fd, static_cast<off_t>(kFileBytes)) != 0) {
      ::close(fd);
      GTEST_SKIP() << "this file system cannot hold an 8 GiB sparse file";
    }
    // A few samples where the picking lands: 65535 / 255 = 257 exactly, and display index 255
    // would land on 65535, one past the map, so it shows the last column and row.
    const struct {
      int c, r;
      ApSample s;
    } marks[] = {{257, 257, {11, 22}}, {254 * 257, 254 * 257, {33, 44}}, {65534, 65534, {55, 66}}};
    for (const auto& m : marks) {
      const std::uint8_t sample[] = {m.s.amplitude, m.s.phase};
      const off_t at =
          static_cast<off_t>(kMapHeaderBytes + 2ull * (std::uint64_t(m.r) * kSide + m.c));
      written = written && ::pwrite(fd, sample, 2, at) == 2;
    }
    ::close(fd);
    ASSERT_TRUE(written) << path;
  }

  Scene store = BusyStore();
  std::string error;
  ASSERT_TRUE(Done(test::LoadMapInto(store, path), &error)) << error;
  // The file is removed as soon as it has been read, before any check can end the test early.
  fs::remove(path);

  EXPECT_EQ(store.mapHeader, (MapSize{kSide, kSide}));
  // 65535 / 255 is exactly 257, so both scales are whole numbers and can be compared exactly.
  EXPECT_EQ(store.scaleX, 257.0f);
  EXPECT_EQ(store.scaleY, 257.0f);
  EXPECT_EQ(store.lastCol, 255);
  EXPECT_EQ(store.lastRow, 255);
  // The holes read as all-zero samples, so only the three marked cells differ from an empty grid.
  // Display cells 1, 254 and 255 land on map indices 257, 65278 and 65534.
  FieldGrid expected{};
  expected[1][1] = {11, 22};
  expected[254][254] = {33, 44};
  expected[255][255] = {55, 66};
  EXPECT_TRUE(SameGrid(store.fieldMap, expected));
}

}  // namespace
}  // namespace orvanel
