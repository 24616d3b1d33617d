// HDF5 files as h5py writes them (complex as its compound of r and i, real and imag, floats,
// integers of either byte order, chunked and gzip-compressed, in groups) read back sample for
// sample against the display rule NumPy computes; the choice of the first field, the named
// dataset, the list, and the refusals of files that hold none. A damaged file is refused by the
// child process that reads it.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/FieldFiles.h"
#include "formats/FieldList.h"
#include "formats/hdf5/Hdf5File.h"
#include "model/SampleConversion.h"
#include "support/Files.h"
#include "support/Outcome.h"
#include "support/Python.h"
#include "support/ShownSamples.h"

namespace orvanel {
namespace {

struct Hdf5Case {
  const char* name;
  const char* kind;  // see make_hdf5.py
  const char* dtype;
  std::uint64_t rows, cols;
  const char* dataset = "";
  const char* refusal = "";  // what the error must say after the path; "" for a field
};

void PrintTo(const Hdf5Case& c, std::ostream* os) { *os << c.name; }

const Hdf5Case kFields[] = {
    {"complex64", "plain", "<c8", 40, 30},
    {"complex128Resampled", "plain", "<c16", 300, 1000},
    {"bigEndianComplex", "plain", ">c16", 33, 17},
    {"realImag", "realimag", "<c16", 20, 21},
    {"realImagSingle", "realimag", "<c8", 12, 300},
    {"float32", "plain", "<f4", 9, 11},
    {"float64", "plain", "<f8", 10, 12},
    {"int16", "plain", "<i2", 7, 8},
    {"uint16BigEndian", "plain", ">u2", 6, 5},
    {"int64", "plain", "<i8", 5, 5},
    {"gzipChunked", "gzip", "<c8", 500, 300},
    {"firstFieldInGroups", "groups", "<c16", 30, 20},
    {"named", "named", "<f8", 14, 3, "/g/second"},
    {"namedWithoutSlash", "named", "<c8", 4, 9, "g/second"},
};

const Hdf5Case kRefusals[] = {
    {"none", "none", "<f8", 1, 1, "",
     " holds no field, no 2-D numeric dataset of at least 2 x 2 samples (it holds /g/cube: "
     "float64 2 x 1 x 4, /label: float64 5, /title: string scalar)"},
    {"missing", "named", "<f8", 3, 3, "/nothing",
     ": no dataset named '/nothing' (it holds /first: float64 3 x 3, /g/second: float64 3 x 3)"},
    {"namedString", "none", "<f8", 1, 1, "/title",
     ": /title: the dataset holds string values; Orvanel shows floating-point, integer and "
     "complex (r, i) datasets"},
    {"namedVector", "none", "<f8", 1, 1, "label",
     ": /label: the dataset is 1-D (5); Orvanel shows 2-D datasets and 3-D stacks of them"},
};

const std::string& Python() {
  static const std::string python = test::PythonWith("numpy, h5py");
  return python;
}

class H5pyWritten : public testing::TestWithParam<Hdf5Case> {
 protected:
  void SetUp() override {
    if (Python().empty()) GTEST_SKIP() << "no Python 3 with NumPy and h5py (python3-h5py)";
    ASSERT_TRUE(dir_.ok());
    const Hdf5Case& c = GetParam();
    const DisplayPicking picking = PickDisplay(c.rows, c.cols);
    test::WriteText(dir_.File("cases.txt"),
                    std::string(c.name) + ' ' + c.kind + ' ' + c.dtype + ' ' +
                        std::to_string(c.rows) + ' ' + std::to_string(c.cols) + ' ' +
                        test::PickList(picking.rowIndex, picking.ShownRows()) + ' ' +
                        test::PickList(picking.colIndex, picking.ShownCols()) + '\n');
    ASSERT_EQ(test::RunShell(
                  Python() + " " + test::Quoted(ORVANEL_TEST_DATA_DIR "/formats/make_hdf5.py") +
                  " " + test::Quoted(dir_.File("cases.txt")) + " " + test::Quoted(dir_.Path())),
              0)
        << "make_hdf5.py failed";
  }
  std::string PathOf(const Hdf5Case& c) const { return dir_.File(std::string(c.name) + ".h5"); }
  test::ScratchDir dir_;
};

class H5pyWrittenField : public H5pyWritten {};
class H5pyWrittenRefusal : public H5pyWritten {};

// Read as the window opens a file (by its first bytes, in the child process).
TEST_P(H5pyWrittenField, ShowsWhatNumPyComputes) {
  const Hdf5Case& c = GetParam();
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  ASSERT_TRUE(Done(ReadFieldFile(PathOf(c), c.dataset, loaded.get()), &error)) << error;

  test::ExpectShownSamples(*loaded, c.rows, c.cols, dir_.File(std::string(c.name) + ".expected"));
}

TEST_P(H5pyWrittenRefusal, SaysWhatTheFileHolds) {
  const Hdf5Case& c = GetParam();
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_FALSE(Done(ReadHdf5File(PathOf(c), c.dataset, loaded.get()), &error));
  EXPECT_EQ(error, PathOf(c) + c.refusal);
}

auto CaseName = [](const testing::TestParamInfo<Hdf5Case>& info) {
  return std::string(info.param.name);
};
INSTANTIATE_TEST_SUITE_P(Files, H5pyWrittenField, testing::ValuesIn(kFields), CaseName);
INSTANTIATE_TEST_SUITE_P(Files, H5pyWrittenRefusal, testing::ValuesIn(kRefusals), CaseName);

// The list: every dataset, depth-first in name order, with its shape and type, and whether it is
// a field; the window's chooser asks between the fields.
TEST(Hdf5List, NamesEveryDatasetWithItsShapeAndType) {
  if (Python().empty()) GTEST_SKIP() << "no Python 3 with NumPy and h5py (python3-h5py)";
  test::ScratchDir dir;
  test::WriteText(dir.File("cases.txt"), "groups groups <c8 6 7 0 0\n");
  ASSERT_EQ(
      test::RunShell(Python() + " " + test::Quoted(ORVANEL_TEST_DATA_DIR "/formats/make_hdf5.py") +
                     " " + test::Quoted(dir.File("cases.txt")) + " " + test::Quoted(dir.Path())),
      0);
  std::vector<FieldEntry> entries;
  std::string error;
  ASSERT_TRUE(Done(ListFields(dir.File("groups.h5"), FileKind::kHdf5, &entries), &error)) << error;
  std::string listed;
  for (const FieldEntry& e : entries)
    listed += e.name + " " + e.type + " " + SizeText(e.dims) + (e.isField ? " field" : "") + "; ";
  EXPECT_EQ(listed,
            "/a/label float64 5; /a/title string ; /b/cube float64 2 x 3 x 4 field; "
            "/b/deep/field complex64 6 x 7 field; /c/later float64 4 x 4 field; ");

  // A file of several fields asks which one; the one remembered is read again.
  OpenRequest request;
  request.path = dir.File("groups.h5");
  request.askWhenSeveral = true;
  OpenResult asked = ReadForOpen(request);
  ASSERT_EQ(asked.outcome, OpenResult::Outcome::kChoose);
  // A stack is one of the choices, listed as frames x rows x columns; the 2-D field after it is
  // what the file opens with unasked.
  ASSERT_EQ(asked.choices.size(), 3u);
  EXPECT_TRUE(asked.choices[0].isStack);
  EXPECT_EQ(ShapeText(asked.choices[0]), "2 x 3 x 4");
  EXPECT_EQ(DefaultField(asked.choices), &asked.choices[1]);
  request.remembered = "/b/cube";
  OpenResult stack = ReadForOpen(request);
  ASSERT_EQ(stack.outcome, OpenResult::Outcome::kLoaded) << stack.failure.Message();
  EXPECT_EQ(stack.field->stackFrames, 2u);
  EXPECT_EQ(stack.field->lastCol, 3);
  request.remembered = "/c/later";
  OpenResult read = ReadForOpen(request);
  ASSERT_EQ(read.outcome, OpenResult::Outcome::kLoaded) << read.failure.Message();
  EXPECT_EQ(read.chosen, "/c/later");
  EXPECT_EQ(read.field->lastCol, 3);
}

// Damaged files never take the reader down: whatever HDF5 does on them happens in the child.
TEST(Hdf5Damaged, IsRefusedNamingTheFile) {
  test::ScratchDir dir;
  const std::string good = dir.File("good.h5");
  const test::Bytes seed =
      test::ReadFileBytes(std::string(ORVANEL_TEST_DATA_DIR) + "/bad-input/plain.h5");
  ASSERT_GT(seed.size(), 1000u);
  struct {
    const char* name;
    std::size_t at;
  } damages[] = {{"header", 100}, {"heap", 700}, {"data", 1500}, {"end", seed.size() - 20}};
  for (const auto& d : damages) {
    test::Bytes bytes = seed;
    for (std::size_t k = d.at; k < d.at + 16 && k < bytes.size(); ++k) bytes[k] ^= 0xA5;
    const std::string path = dir.File(std::string(d.name) + ".h5");
    test::WriteFileBytes(path, bytes);
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    if (!Done(ReadHdf5File(path, "", loaded.get()), &error)) {
      EXPECT_EQ(error.rfind(path, 0), 0u) << d.name << ": " << error;
    }
  }
  test::Bytes cut(seed.begin(), seed.begin() + 1200);
  test::WriteFileBytes(dir.File("cut.h5"), cut);
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_FALSE(Done(ReadHdf5File(dir.File("cut.h5"), "", loaded.get()), &error));
  EXPECT_EQ(error, dir.File("cut.h5") + ": the file is cut short: its HDF5 data ends at byte " +
                       std::to_string(seed.size()) + ", the file holds 1200 bytes");
}

}  // namespace
}  // namespace orvanel
