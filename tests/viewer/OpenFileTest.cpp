// How a file is opened: by what its first bytes say it is, whatever its name, and, for a file of
// several fields, as the one the user picks (once per file) or the first one.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/FieldFiles.h"
#include "formats/numpy/NpyFile.h"
#include "support/Archives.h"
#include "support/Viewer.h"

namespace orvanel::test {
namespace {

namespace fs = std::filesystem;

// A rows x cols complex128 array in C order whose sample (r, c) is (c + 1 + seed) + i r.
Bytes Npy(std::uint64_t rows, std::uint64_t cols, double seed = 0) {
  Bytes bytes = EncodeNpyHeader(rows, cols, "<c16", false);
  for (std::uint64_t r = 0; r < rows; ++r)
    for (std::uint64_t c = 0; c < cols; ++c) {
      const double parts[2] = {double(c) + 1 + seed, double(r)};
      const auto* p = reinterpret_cast<const std::uint8_t*>(parts);
      bytes.insert(bytes.end(), p, p + sizeof parts);
    }
  return bytes;
}

Bytes Seed(const std::string& folder, const std::string& name) {
  return ReadFileBytes(std::string(ORVANEL_TEST_DATA_DIR) + "/../fuzz/corpus/" + folder + "/" +
                       name);
}

::testing::AssertionResult SameField(const Viewer& a, const Viewer& b) {
  if (a.Store().lastCol != b.Store().lastCol || a.Store().lastRow != b.Store().lastRow)
    return ::testing::AssertionFailure()
           << a.Store().lastCol + 1 << " x " << a.Store().lastRow + 1 << " against "
           << b.Store().lastCol + 1 << " x " << b.Store().lastRow + 1;
  if (!(a.Store().fieldMap == b.Store().fieldMap))
    return ::testing::AssertionFailure() << "samples";
  return ::testing::AssertionSuccess();
}

// A field file under another name, or none, opens as what it is, by File, Open and on the
// command line alike.
TEST(OpenByContent, AFieldFileUnderAnyName) {
  ScratchDir dir;
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {
      {"beam.npy", Npy(5, 4)},
      {"beam.npz", Seed("npz", "deflated-c16-fortran.npz")},
      {"beam.mat", Seed("mat", "v5-compressed.mat")},
      {"beam.mat", Seed("mat", "v4-complex.mat")},
  };
  for (const auto& f : files) {
    WriteFileBytes(dir.File(f.name), f.bytes);
    auto want = std::make_unique<Viewer>();
    ASSERT_TRUE(want->Start(dir.File(f.name))) << want->LastError();
    for (const char* other : {"beam.dat", "beam.apm", "beam", "beam.re", "beam.npy.png"}) {
      SCOPED_TRACE(std::string(f.name) + " as " + other);
      WriteFileBytes(dir.File(other), f.bytes);
      auto byMenu = std::make_unique<Viewer>();
      EXPECT_TRUE(byMenu->OpenField(Picks(dir.File(other)))) << byMenu->LastError();
      EXPECT_TRUE(SameField(*byMenu, *want));
      auto atStart = std::make_unique<Viewer>();
      EXPECT_TRUE(atStart->Start(dir.File(other))) << atStart->LastError();
      EXPECT_TRUE(SameField(*atStart, *want));
    }
  }
}

// What decides how a file is read: its content, and its name only where that tells nothing.
TEST(OpenByContent, TheReadingOfEachFile) {
  ScratchDir dir;
  WriteFileBytes(dir.File("a.apm"), Npy(2, 2));
  WriteFileBytes(dir.File("map.apm"), ApmBytes(3, 2, VariedSample));
  WriteFileBytes(dir.File("map.dat"), ApmBytes(3, 2, VariedSample));
  WriteText(dir.File("t.re"), "1 2\r\n");
  WriteText(dir.File("t.txt"), "1 2\r\n");
  WriteFileBytes(dir.File("p.npy"),
                 ReadFileBytes(std::string(ORVANEL_TEST_DATA_DIR) + "/bad-input/picture.png"));
  WriteText(dir.File("g.npy"), std::string("GIF89a") + std::string(40, '\0'));
  const struct {
    const char* name;
    UnknownContent unknown;
    std::optional<Reading> reading;  // none: refused by name
  } cases[] = {
      {"a.apm", UnknownContent::kTables, Reading::kNpy},
      {"map.apm", UnknownContent::kTables, Reading::kMap},
      {"map.dat", UnknownContent::kMap, Reading::kMap},
      {"map.dat", UnknownContent::kTables, Reading::kTables},
      {"t.re", UnknownContent::kMap, Reading::kTables},
      {"t.txt", UnknownContent::kTables, Reading::kTables},
      // A PNG picture under any name goes to the PNG reader, which says whether it is a frame.
      {"p.npy", UnknownContent::kMap, Reading::kPng},
      {"g.npy", UnknownContent::kMap, std::nullopt},
      // Missing files go to the reader of their name, which says what is missing.
      {"none.npy", UnknownContent::kMap, Reading::kNpy},
      {"none.IM", UnknownContent::kMap, Reading::kTables},
      {"none.dat", UnknownContent::kMap, Reading::kMap},
  };
  for (const auto& c : cases) {
    const Result<Reading> reading = ReadingFor(dir.File(c.name), c.unknown);
    if (c.reading) {
      ASSERT_TRUE(reading) << c.name << ": " << reading.Failure().Message();
      EXPECT_EQ(*reading, *c.reading) << c.name;
    } else {
      ASSERT_FALSE(reading) << c.name;
      EXPECT_EQ(reading.Failure().Message(), dir.File(c.name) + " is a GIF picture, not a field");
    }
  }
}

// The question which field: asked by the window (a chooser is given) for a file of more than one
// field, with the fields alone in the file's order; the answer is kept for the next open of the
// same file. Without a chooser (the batch renderer, Python) the first field is shown.
TEST(ChoosingAField, AskedOncePerFileAndRemembered) {
  ScratchDir dir;
  const std::string path = dir.File("beams.npz");
  WriteFileBytes(path, Zip({{"row.npy", Npy(1, 5), true},
                            {"first.npy", Npy(3, 3, 1), false},
                            {"label.npy", Bytes{'x'}, false},
                            {"second.npy", Npy(4, 2, 2), true}}));
  const auto named = [&](const std::string& variable) {
    auto v = std::make_unique<Viewer>();
    v->SetFieldVariable(variable);
    EXPECT_TRUE(v->Start(path)) << v->LastError();
    return v;
  };
  const std::unique_ptr<Viewer> first = named("first");
  const std::unique_ptr<Viewer> second = named("second");

  int asked = 0;
  std::optional<std::string> answer = "second";
  const FieldChooser choose = [&](const std::string& file, const std::vector<FieldEntry>& fields) {
    ++asked;
    EXPECT_EQ(file, path);
    EXPECT_EQ(fields.size(), 2u);
    if (fields.size() == 2) {
      EXPECT_EQ(fields[0].name, "first");
      EXPECT_EQ(fields[0].dims, (std::vector<std::uint64_t>{3, 3}));
      EXPECT_EQ(fields[0].type, "complex128");
      EXPECT_EQ(fields[1].name, "second");
      EXPECT_EQ(fields[1].dims, (std::vector<std::uint64_t>{4, 2}));
    }
    return answer;
  };

  RecordingHost host;
  auto v = std::make_unique<Viewer>(&host);
  ASSERT_TRUE(v->OpenField(Picks(path), choose)) << v->LastError();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(SameField(*v, *second));
  EXPECT_EQ(v->ChosenFields().at(path), "second");
  // A reload shows the same field without asking.
  ASSERT_TRUE(v->OpenField(Picks(path), choose)) << v->LastError();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(SameField(*v, *second));

  // Cancelling the question changes nothing and says nothing.
  answer = std::nullopt;
  auto cancelled = std::make_unique<Viewer>(&host);
  EXPECT_FALSE(cancelled->OpenField(Picks(path), choose));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(cancelled->Store().mapLoaded);
  EXPECT_EQ(cancelled->Caption(), kInitialCaption);
  EXPECT_TRUE(host.errors.empty());

  // A field named by the user is not asked for; without a chooser the first field is shown.
  auto byName = std::make_unique<Viewer>();
  byName->SetFieldVariable("second");
  ASSERT_TRUE(byName->OpenField(Picks(path), choose));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(SameField(*byName, *second));
  auto batch = std::make_unique<Viewer>();
  ASSERT_TRUE(batch->OpenField(Picks(path)));
  EXPECT_TRUE(SameField(*batch, *first));
}

}  // namespace
}  // namespace orvanel::test
