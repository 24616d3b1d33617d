// .npz archives put together here with libzip from hand-made .npy members, stored and deflated,
// read from memory; and archives that are refused. NumPy-written archives are read in
// PythonWrittenFieldsTest.cpp.

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/numpy/NpyFile.h"
#include "formats/numpy/NpzFile.h"
#include "model/SampleConversion.h"
#include "support/Archives.h"
#include "support/Files.h"
#include "support/Outcome.h"

namespace orvanel {
namespace {

using test::Bytes;

using Member = test::ZipMember;
using test::Zip;

// A rows x cols complex128 member whose sample (r, c) is (c + 1) + i r.
Bytes Field(std::uint64_t rows, std::uint64_t cols, bool fortran) {
  // Starts from EncodeNpyHeader, so the data begins right after a header that is a multiple of 64
  // bytes.
  Bytes bytes = EncodeNpyHeader(rows, cols, "<c16", fortran);
  for (std::uint64_t outer = 0; outer < (fortran ? cols : rows); ++outer)
    for (std::uint64_t inner = 0; inner < (fortran ? rows : cols); ++inner) {
      // In Fortran order outer is the column and inner the row, so in both layouts sample (r, c)
      // gets re = c + 1 and im = r, written as raw 8-byte doubles.
      const double re = double((fortran ? outer : inner) + 1);
      const double im = double(fortran ? inner : outer);
      std::uint8_t raw[16];
      std::memcpy(raw, &re, 8);
      std::memcpy(raw + 8, &im, 8);
      bytes.insert(bytes.end(), raw, raw + 16);
    }
  return bytes;
}

// A hand-made version 1 .npy whose data is dataBytes zeros; the caller must match them to the
// shape, for example 40 bytes for (5,) float64.
Bytes Npy(const std::string& descr, const std::string& shape, std::size_t dataBytes) {
  std::string dict = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shape + ", }";
  // Blank padding so that preamble, dict and line break fill a multiple of 64 bytes: a 57-byte
  // dict gives 10 + 57 + 1 = 68, so 60 blanks are added and the header is 128 bytes; an exact
  // multiple gets 64 more.
  dict.append(64 - (10 + dict.size() + 1) % 64, ' ');
  dict.push_back('\n');
  // The header length goes in one low byte with a zero high byte, which holds for dicts of at most
  // 255 bytes.
  const std::string text = std::string("\x93NUMPY\x01\x00", 8) + char(dict.size()) + '\0' + dict +
                           std::string(dataBytes, '\0');
  return Bytes(text.begin(), text.end());
}

// Every copy of from in bytes replaced by to (of the same length): the archive's local and central
// headers both carry a member's name, size and CRC-32.
void ReplaceAll(Bytes& bytes, const Bytes& from, const Bytes& to) {
  // After each copy the search resumes past the replaced bytes; since to has the length of from,
  // no offset in the archive moves.
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end();)
    at = std::copy(to.begin(), to.end(), at);
}

// Four bytes, low first, as ZIP headers store sizes and CRC-32s.
Bytes Little32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// The display of Field(rows, cols) read as a plain .npy.
std::unique_ptr<LoadedField> Expected(std::uint64_t rows, std::uint64_t cols) {
  // Read in C order; Field's values do not depend on the layout, so a Fortran member must show the
  // same.
  const Bytes bytes = Field(rows, cols, false);
  MemorySource source(bytes);
  auto expected = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_TRUE(Done(ReadNpy(source, "x.npy", expected.get()), &error)) << error;
  return expected;
}

// Members that are no field come first and a valid 2 x 2 field comes after: an empty name must
// pick field.npy, whose 270 columns are resampled to 256, so lastCol is 255.
TEST(NpzRead, StoredAndDeflatedMembersInEitherOrder) {
  const std::unique_ptr<LoadedField> expected = Expected(300, 270);
  for (const bool deflate : {false, true})
    for (const bool fortran : {false, true}) {
      const Bytes archive = Zip({{"label.npy", Npy("<f8", "(5,)", 40), deflate},
                                 {"counts.npy", Npy("<i8", "(2, 2)", 32), deflate},
                                 {"field.npy", Field(300, 270, fortran), deflate},
                                 {"later.npy", Field(2, 2, false), deflate}});
      MemorySource source(archive);
      auto loaded = std::make_unique<LoadedField>();
      std::string error;
      ASSERT_TRUE(Done(ReadNpz(source, "x.npz", "", loaded.get()), &error)) << error;
      EXPECT_EQ(loaded->lastCol, 255);
      EXPECT_EQ(loaded->scaleX, expected->scaleX);
      EXPECT_TRUE(loaded->samples == expected->samples)
          << "deflate " << deflate << " fortran " << fortran;
    }
}

// The name picks a member with or without its .npy suffix; the 6 x 2 member gives 2 display
// columns and 6 rows.
TEST(NpzRead, NamedMemberWithOrWithoutSuffix) {
  const Bytes archive = Zip({{"first.npy", Field(4, 4, false), true},
                             {"second.npy", Field(3, 5, true), false},
                             {"third.npy", Field(6, 2, false), true}});
  const std::unique_ptr<LoadedField> expected = Expected(6, 2);
  for (const char* name : {"third", "third.npy"}) {
    MemorySource source(archive);
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    ASSERT_TRUE(Done(ReadNpz(source, "x.npz", name, loaded.get()), &error)) << error;
    EXPECT_EQ(loaded->lastCol, 1);
    EXPECT_EQ(loaded->lastRow, 5);
    EXPECT_TRUE(loaded->samples == expected->samples) << name;
  }
}

TEST(NpzRefusal, SaysWhatTheArchiveHolds) {
  Bytes cutField = Field(20, 20, false);
  // Drops the last sample: 20 x 20 x 16 = 6400 data bytes become 6384.
  cutField.resize(cutField.size() - 16);
  Bytes nanField = Field(20, 20, false);
  const double nan = std::nan("");
  const std::size_t header = EncodeNpyHeader(20, 20, "<c16", false).size();
  // Row 3, column 4 is element 3 x 20 + 4 = 64 of 16 bytes each, and + 8 skips the real part, so
  // the imaginary part becomes NaN.
  std::memcpy(nanField.data() + header + (3 * 20 + 4) * 16 + 8, &nan, 8);
  struct Case {
    const char* name;
    Bytes archive;
    const char* variable;
    std::string message;  // after "x.npz"
  };
  // Each case must fail with its exact message: one lists why each member is no field, the others
  // name a single reason.
  const Case cases[] = {
      {"nothing usable",
       Zip({{"label.npy", Npy("<f8", "(5,)", 40), false},
            {"counts.npy", Npy("<i8", "(2, 2)", 32), true},
            {"cube.npy", Npy("<c8", "(2, 1, 4)", 64), true},
            {"empty.npy", Npy("<c8", "(0, 4)", 0), false},
            {"notes.txt", Bytes{'h', 'i'}, false},
            {"cut.npy", cutField, true}}),
       "",
       " holds no field, no 2-D numeric array of at least 2 x 2 samples (label: 1-D float64 (5,), "
       "counts: 2-D int64 (2, 2), cube: 3-D "
       "complex64 (2, 1, 4), empty: 2-D complex64 (0, 4), notes.txt: the file holds 2 bytes, "
       "fewer than the preamble of a .npy file, cut: 2-D complex128 (20, 20), shorter than its "
       "header says)"},
      {"empty archive", Zip({}), "",
       " holds no field, no 2-D numeric array of at least 2 x 2 samples (it holds no members)"},
      {"missing name", Zip({{"a.npy", Field(2, 2, false), false}}), "b",
       ": no array named 'b' (it holds a)"},
      {"named but cut", Zip({{"cut.npy", cutField, true}}), "cut",
       ": cut: a 20 x 20 complex128 array needs 6400 bytes after the 128-byte header, the file "
       "holds 6384"},
      {"nan", Zip({{"beam.npy", nanField, true}}), "",
       ": beam: the sample at row 3, column 4 is NaN"},
      {"not a zip", Bytes(300, 'x'), "", ": not a readable .npz archive: Not a zip archive"},
  };
  // Messages name members without their .npy suffix, while notes.txt, not a .npy, keeps its full
  // name.
  for (const Case& c : cases) {
    MemorySource source(c.archive);
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    EXPECT_FALSE(Done(ReadNpz(source, "x.npz", c.variable, loaded.get()), &error)) << c.name;
    EXPECT_EQ(error, "x.npz" + c.message) << c.name;
  }
}

// The first field, not the first 2-D array: a 1 x 5 vector or a single value shows as a blank
// strip or a dot, so a file's field has at least 2 x 2 samples. A named array may be thinner.
TEST(NpzRead, TheFirstFieldIsAtLeastTwoByTwo) {
  // Of these members beam.npy, 6 x 2, is the one at least 2 x 2; a thinner member still loads when
  // named.
  const Bytes archive = Zip({{"scalar.npy", Field(1, 1, false), true},
                             {"row.npy", Field(1, 5, false), false},
                             {"column.npy", Field(7, 1, true), true},
                             {"beam.npy", Field(6, 2, false), true}});
  const std::unique_ptr<LoadedField> expected = Expected(6, 2);
  MemorySource source(archive);
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  ASSERT_TRUE(Done(ReadNpz(source, "x.npz", "", loaded.get()), &error)) << error;
  EXPECT_TRUE(loaded->samples == expected->samples);
  // The same source is read again by name: row.npy gives 5 columns and 1 row.
  ASSERT_TRUE(Done(ReadNpz(source, "x.npz", "row", loaded.get()), &error)) << error;
  EXPECT_EQ(loaded->lastCol, 4);
  EXPECT_EQ(loaded->lastRow, 0);

  std::vector<FieldEntry> entries;
  // ListNpz lists each member in archive order, with isField set where a member could be the
  // file's field.
  ASSERT_TRUE(Done(ListNpz(source, "x.npz", &entries), &error)) << error;
  ASSERT_EQ(entries.size(), 4u);
  const std::pair<const char*, bool> names[] = {
      {"scalar", false}, {"row", false}, {"column", false}, {"beam", true}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, names[i].first);
    EXPECT_EQ(entries[i].isField, names[i].second) << entries[i].name;
    EXPECT_EQ(entries[i].type, "complex128");
  }
  EXPECT_EQ(entries[3].dims, (std::vector<std::uint64_t>{6, 2}));
}

// Two members of one name are one array, as NumPy takes them: the last one holds it.
TEST(NpzRead, TheLastOfTwoMembersOfOneName) {
  Bytes archive = Zip({{"field.npy", Field(4, 4, false), true},
                       {"other.npy", Field(2, 2, false), false},
                       {"fielx.npy", Field(6, 2, false), true}});
  // After zipping, the third member is renamed to field.npy in both its local and central headers;
  // the equal length keeps every offset valid.
  ReplaceAll(archive, Bytes{'f', 'i', 'e', 'l', 'x'}, Bytes{'f', 'i', 'e', 'l', 'd'});
  const std::unique_ptr<LoadedField> expected = Expected(6, 2);
  for (const char* name : {"", "field"}) {
    MemorySource source(archive);
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    ASSERT_TRUE(Done(ReadNpz(source, "x.npz", name, loaded.get()), &error)) << error;
    EXPECT_TRUE(loaded->samples == expected->samples) << name;
  }
  MemorySource source(archive);
  std::vector<FieldEntry> entries;
  std::string error;
  ASSERT_TRUE(Done(ListNpz(source, "x.npz", &entries), &error)) << error;
  // The two field.npy members make one entry, in the first one's place but with the last one's
  // shape, 6 x 2.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "field");
  EXPECT_EQ(entries[0].dims, (std::vector<std::uint64_t>{6, 2}));
  EXPECT_EQ(entries[1].name, "other");
}

// A compressed member is inflated to its end whatever rows are shown, and its CRC-32 and size
// must be what the archive says, as NumPy checks them. A stored member is read only where its
// samples are shown, so its checksum is never computed.
TEST(NpzRefusal, ADamagedCompressedMember) {
  const Bytes member = Field(300, 270, false);
  // CRC-32 of the uncompressed member, as the ZIP headers hold it.
  const std::uint32_t crc =
      std::uint32_t(crc32(0, member.data(), static_cast<unsigned>(member.size())));
  const Bytes size = Little32(std::uint32_t(member.size()));
  struct Case {
    const char* name;
    bool deflate;
    Bytes from, to;
    std::string message;  // empty: read
  };
  // Flips one CRC bit, or raises the declared uncompressed size by 64, in every copy in the
  // archive; a stored member with the same bad CRC must still read.
  const Case cases[] = {
      {"wrong CRC", true, Little32(crc), Little32(crc ^ 0x100),
       ": field: it is damaged: CRC error"},
      {"larger than said", true, size, Little32(std::uint32_t(member.size() + 64)),
       ": field: it is damaged: it inflates to " + std::to_string(member.size()) +
           " bytes, the archive says " + std::to_string(member.size() + 64)},
      {"stored, wrong CRC", false, Little32(crc), Little32(crc ^ 0x100), ""},
  };
  for (const Case& c : cases) {
    Bytes archive = Zip({{"field.npy", member, c.deflate}});
    ReplaceAll(archive, c.from, c.to);
    MemorySource source(archive);
    auto loaded = std::make_unique<LoadedField>();
    // A refusal must leave the field as it was, so this mark must survive.
    loaded->lastCol = 7;
    std::string error;
    // Done succeeds exactly when no message is expected.
    EXPECT_EQ(Done(ReadNpz(source, "x.npz", "", loaded.get()), &error), c.message.empty())
        << c.name;
    if (c.message.empty()) continue;
    EXPECT_EQ(error, "x.npz" + c.message) << c.name;
    EXPECT_EQ(loaded->lastCol, 7) << c.name;
  }
}

TEST(NpzRefusal, ArchiveCutShort) {
  Bytes archive = Zip({{"field.npy", Field(40, 40, false), true}});
  // Halving drops the end of the archive, where the ZIP central directory lies, so the archive is
  // refused as unreadable.
  archive.resize(archive.size() / 2);
  MemorySource source(archive);
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_FALSE(Done(ReadNpz(source, "x.npz", "", loaded.get()), &error));
  // A prefix test: the reason after it comes from the archive reader.
  EXPECT_EQ(error.rfind("x.npz: not a readable .npz archive: ", 0), 0u) << error;
}

}  // namespace
}  // namespace orvanel
