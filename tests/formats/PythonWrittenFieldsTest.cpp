// Files as NumPy (np.save, np.savez, np.savez_compressed) and SciPy (scipy.io.savemat) write
// them, read back sample for sample against the display rule computed with NumPy over the same
// picked rows and columns, and the refusals of files that hold no field Orvanel shows.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/matlab/MatFile.h"
#include "formats/numpy/NpyFile.h"
#include "formats/numpy/NpzFile.h"
#include "model/SampleConversion.h"
#include "support/Files.h"
#include "support/Outcome.h"
#include "support/Python.h"
#include "support/ShownSamples.h"

namespace orvanel {
namespace {

// One file for make_fields.py, passed as space-separated words on one line, so name must be a
// single word; it is also the test name and the file's stem.
struct WrittenCase {
  const char* name;
  const char* kind;  // npy, npz (stored), npzc (compressed), npzv (two arrays), mat, matc
  // A NumPy type code with byte order: '<' little-endian, '>' big-endian; c8 and c16 are complex64
  // and complex128, f4 and f8 float32 and float64, O object.
  const char* dtype;
  // As in NumPy, 'C' lays each row out contiguously and 'F' each column.
  char order;  // 'C' or 'F'
  std::uint64_t rows, cols;
  // The array or variable to read; empty leaves the choice to the reader, and .npy reads never use
  // it since ReadNpyFile takes no name.
  const char* variable = "";
  const char* refusal = "";  // what the error must say, after the path; "" for a field
};

void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.name; }

// npzNamed and npzNamedWithSuffix ask for the array named second in the two ways an archive member
// can be named, without and with the .npy that np.savez gives member names.
const WrittenCase kFields[] = {
    {"complex64", "npy", "<c8", 'C', 40, 30},
    {"complex128", "npy", "<c16", 'C', 40, 30},
    {"bigEndian", "npy", ">c16", 'C', 33, 17},
    {"bigEndianFortran", "npy", ">c8", 'F', 20, 50},
    {"fortran", "npy", "<c16", 'F', 25, 35},
    {"float64", "npy", "<f8", 'C', 10, 12},
    {"float32Fortran", "npy", "<f4", 'F', 9, 11},
    {"resampled300x1000", "npy", "<c8", 'C', 300, 1000},
    {"resampledFortran1000x300", "npy", "<c16", 'F', 1000, 300},
    {"oneRow", "npy", "<c16", 'C', 1, 700},
    {"npzStored", "npz", "<c8", 'C', 64, 48},
    {"npzCompressed", "npzc", "<c16", 'C', 300, 280},
    {"npzCompressedFortran", "npzc", ">c8", 'F', 270, 40},
    {"npzNamed", "npzv", "<c8", 'C', 12, 13, "second"},
    {"npzNamedWithSuffix", "npzv", "<f8", 'C', 14, 3, "second.npy"},
    {"mat", "mat", "<c16", 'C', 40, 30},
    {"matResampled", "mat", "<c16", 'C', 500, 300},
    {"matCompressed", "matc", "<c16", 'F', 500, 300},
    {"matSingleComplex", "mat", "<c8", 'C', 20, 21},
    {"matRealDouble", "matc", "<f8", 'C', 30, 31},
    {"matNamed", "mat", "<f4", 'C', 7, 300, "field"},
};

// Each message must match whole; the lists in npzNone and matNone name every array or variable the
// script writes, with type and shape, so changing the script changes these texts too.
const WrittenCase kRefusals[] = {
    {"int64", "npy", "<i8", 'C', 4, 5, "",
     ": the array holds int64 values; Orvanel shows float32, float64, complex64 and complex128 "
     "arrays"},
    {"object", "npy", "O", 'C', 3, 3, "",
     ": the array holds object values; Orvanel shows float32, float64, complex64 and complex128 "
     "arrays"},
    {"npzNone", "npznone", "<f8", 'C', 1, 1, "",
     " holds no field, no 2-D numeric array of at least 2 x 2 samples (label: 1-D float64 (5,), "
     "counts: 2-D int64 (2, 2))"},
    {"npzMissing", "npz", "<c8", 'C', 2, 2, "nothing",
     ": no array named 'nothing' (it holds label, counts, field)"},
    {"npzNamedUnusable", "npz", "<c8", 'C', 2, 2, "label",
     ": label: the array is 1-D (5,); Orvanel shows 2-D arrays"},
    {"matNone", "matnone", "<f8", 'C', 1, 1, "",
     " holds no field, no 2-D double or single variable of at least 2 x 2 samples (title: char 1 x "
     "4, cube: double 1 x 3 x 4, flags: logical "
     "2 x 2)"},
    {"matNamedUnusable", "mat", "<f8", 'C', 2, 2, "title",
     ": title: the variable is of class char; Orvanel shows double and single matrices"},
};

// Any kind starting with "npz" (npz, npzc, npzv, npznone) is an .npz archive; everything else,
// mat, matc and matnone, falls through to .mat.
std::string Extension(const std::string& kind) {
  if (kind == "npy") return ".npy";
  if (kind.rfind("npz", 0) == 0) return ".npz";
  return ".mat";
}

// Set on the first call and kept for the binary; empty means no interpreter with NumPy and SciPy
// was found, which skips every test.
const std::string& Python() {
  static const std::string python = test::PythonWith("numpy, scipy.io");
  return python;
}

// Each test has Python write its own file, so that every test stands alone under CTest.
class PythonWrittenFields : public testing::TestWithParam<WrittenCase> {
 protected:
  // cases.txt carries the order letter too, so the script can write Fortran-ordered arrays; the
  // picked rows and columns come from PickDisplay so the expected values match the samples
  // ExpectShownSamples checks.
  void SetUp() override {
    if (Python().empty())
      GTEST_SKIP() << "no Python 3 with NumPy and SciPy (python3-numpy, python3-scipy)";
    ASSERT_TRUE(dir_.ok());
    const WrittenCase& c = GetParam();
    const DisplayPicking picking = PickDisplay(c.rows, c.cols);
    test::WriteText(dir_.File("cases.txt"),
                    std::string(c.name) + ' ' + c.kind + ' ' + c.dtype + ' ' + c.order + ' ' +
                        std::to_string(c.rows) + ' ' + std::to_string(c.cols) + ' ' +
                        test::PickList(picking.rowIndex, picking.ShownRows()) + ' ' +
                        test::PickList(picking.colIndex, picking.ShownCols()) + '\n');
    ASSERT_EQ(test::RunShell(
                  Python() + " " + test::Quoted(ORVANEL_TEST_DATA_DIR "/formats/make_fields.py") +
                  " " + test::Quoted(dir_.File("cases.txt")) + " " + test::Quoted(dir_.Path())),
              0)
        << "make_fields.py failed";
  }

  // The path follows from name and kind alone, so the script and the readers agree on it without
  // passing it back.
  std::string PathOf(const WrittenCase& c) const {
    return dir_.File(std::string(c.name) + Extension(c.kind));
  }

  // Picks the reader by the same prefix rule as Extension; the variable goes only to the .npz and
  // .mat readers, and Done gives true on success and otherwise puts the message in error.
  bool Read(const WrittenCase& c, LoadedField* out, std::string* error) const {
    const std::string kind = c.kind;
    if (kind == "npy") return Done(ReadNpyFile(PathOf(c), out), error);
    if (kind.rfind("npz", 0) == 0) return Done(ReadNpzFile(PathOf(c), c.variable, out), error);
    return Done(ReadMatFile(PathOf(c), c.variable, out), error);
  }

  test::ScratchDir dir_;
};

class PythonWrittenField : public PythonWrittenFields {};
class PythonWrittenRefusal : public PythonWrittenFields {};

TEST_P(PythonWrittenField, ShowsWhatNumPyComputes) {
  const WrittenCase& c = GetParam();
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  ASSERT_TRUE(Read(c, loaded.get(), &error)) << error;

  // None of these files may leave a map header on the loaded field.
  EXPECT_FALSE(loaded->mapHeader.has_value());
  // The expected file holds NumPy's display values at the picked samples, compared here with the
  // loaded rows x cols field.
  test::ExpectShownSamples(*loaded, c.rows, c.cols, dir_.File(std::string(c.name) + ".expected"));
}

TEST_P(PythonWrittenRefusal, SaysWhatTheFileHolds) {
  const WrittenCase& c = GetParam();
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_FALSE(Read(c, loaded.get(), &error));
  EXPECT_EQ(error, PathOf(c) + c.refusal);
}

// Names each instantiated test after its case, which gtest requires to be letters, digits and
// underscores only.
auto CaseName = [](const testing::TestParamInfo<WrittenCase>& info) {
  return std::string(info.param.name);
};
INSTANTIATE_TEST_SUITE_P(Files, PythonWrittenField, testing::ValuesIn(kFields), CaseName);
INSTANTIATE_TEST_SUITE_P(Files, PythonWrittenRefusal, testing::ValuesIn(kRefusals), CaseName);

}  // namespace
}  // namespace orvanel
