// MATLAB files written here with matio itself (v4, v5 plain and compressed, v7.3 through HDF5),
// read back against the same values seen through an in-memory column-major view, and the files
// that are refused. SciPy-written files are read in PythonWrittenFieldsTest.cpp.

#include <gtest/gtest.h>
#include <matio.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "field/ComplexField.h"
#include "field/MatFile.h"
#include "support/Files.h"

namespace orvanel {
namespace {

using test::ScratchDir;

// A column-major matrix as MATLAB holds it, with real and imaginary parts apart.
struct Matrix {
  // Element (r, c) of either part sits at index c * rows + r, the column-major order MATLAB
  // stores.
  std::size_t rows, cols;
  std::vector<double> re, im;
  mat_complex_split_t split{};  // what a variable made without a copy points to
};

// Fills the matrix column by column, so k = c * rows + r. The values depend only on (r, c), so any
// test can rebuild them. Row 0 has real part 0 in every column because sin(0) is 0. The c % 11
// factor makes columns 0 and 11 share their real parts.
Matrix MakeMatrix(std::size_t rows, std::size_t cols) {
  Matrix m{rows, cols, {}, {}, {}};
  for (std::size_t c = 0; c < cols; ++c)
    for (std::size_t r = 0; r < rows; ++r) {
      m.re.push_back(std::sin(0.37 * double(r)) * (1.0 + double(c % 11)));
      m.im.push_back(std::cos(0.11 * double(r * c % 97)) - 0.25);
    }
  return m;
}

// Writes the variables into a new file of the given version; false when matio cannot.
bool WriteMat(const std::string& path, mat_ft version, matio_compression compression,
              const std::vector<std::pair<std::string, matvar_t*>>& vars) {
  // A null header lets matio write its own header text. A null handle marks the whole write as
  // failed.
  mat_t* mat = Mat_CreateVer(path.c_str(), nullptr, version);
  bool ok = mat != nullptr;
  // Every variable is freed here, even after a failed create or write, so callers give up each
  // matvar_t they pass in. Once one write fails, the remaining variables are only freed.
  for (const auto& [name, var] : vars) {
    if (ok) ok = Mat_VarWrite(mat, var, compression) == 0;
    Mat_VarFree(var);
  }
  // Only a handle that was created is closed; a file whose write failed is still closed.
  if (mat != nullptr) Mat_Close(mat);
  return ok;
}

// The variable is built over m.re and m.im through m.split without a copy. So m must stay alive
// and unmoved until WriteMat has written and freed the variable. Dims are rows then cols, so a 300
// x 270 Matrix becomes a 300 x 270 variable.
matvar_t* ComplexVar(const char* name, Matrix& m) {
  std::size_t dims[2] = {m.rows, m.cols};
  // split lives in m rather than in this stack frame because the variable keeps a pointer to it
  // after this function returns.
  m.split = {m.re.data(), m.im.data()};
  return Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, &m.split,
                       MAT_F_COMPLEX | MAT_F_DONT_COPY_DATA);
}

// A 1 x n char row of 8-bit codes; "beam" gives the 1 x 4 that the refusal messages name.
matvar_t* CharVar(const char* name, const char* text) {
  std::size_t dims[2] = {1, std::strlen(text)};
  return Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UINT8, 2, dims, const_cast<char*>(text), 0);
}

// Fills data with 24 ones for a 2 x 3 x 4 double array that borrows data's storage. The caller
// keeps data alive until the write. The third dimension makes this a variable the reader must not
// show.
matvar_t* CubeVar(const char* name, std::vector<double>& data) {
  std::size_t dims[3] = {2, 3, 4};
  data.assign(24, 1.0);
  return Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 3, dims, data.data(),
                       MAT_F_DONT_COPY_DATA);
}

// What the display must show of m: the same matrix through an interleaved column-major view.
std::unique_ptr<LoadedField> Expected(const Matrix& m) {
  // Each element's real and imaginary parts are placed side by side, so element k's pair starts at
  // byte 16 * k. One row step adds 16 bytes and one column step adds 16 * rows, for example 4800
  // for 300 rows.
  std::vector<double> interleaved;
  for (std::size_t k = 0; k < m.re.size(); ++k) {
    interleaved.push_back(m.re[k]);
    interleaved.push_back(m.im[k]);
  }
  ArrayView view;
  view.data = interleaved.data();
  view.rows = m.rows;
  view.cols = m.cols;
  view.rowStride = 16;
  view.colStride = std::int64_t(16 * m.rows);
  view.type = ElementType::kC16;
  auto expected = std::make_unique<LoadedField>();
  std::string error;
  // interleaved is freed on return, so everything compared later must already be held in expected.
  EXPECT_TRUE(ReadArrayView(view, "view", expected.get(), &error)) << error;
  return expected;
}

// One parameter row. The name is both the test suffix and the printed value, version and
// compression go to matio, and rows and cols size the complex matrix.
struct Written {
  const char* name;
  mat_ft version;
  matio_compression compression;
  std::size_t rows, cols;
};
// gtest prints a failing case through this, as its name rather than as the struct's raw bytes.
void PrintTo(const Written& w, std::ostream* os) { *os << w.name; }

class MatWrittenByMatio : public testing::TestWithParam<Written> {};

TEST_P(MatWrittenByMatio, ShowsTheMatrix) {
  const Written& w = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("field.mat");
  Matrix m = MakeMatrix(w.rows, w.cols);
  std::vector<double> cube;
  std::vector<std::pair<std::string, matvar_t*>> vars;
  // Outside v4 the file also holds a char row and a 3-D array ahead of field, so the reader must
  // pass over both to find the one 2-D numeric variable.
  if (w.version != MAT_FT_MAT4) {
    vars.push_back({"title", CharVar("title", "beam")});
    vars.push_back({"cube", CubeVar("cube", cube)});
  }
  vars.push_back({"field", ComplexVar("field", m)});
  // If the linked matio cannot write this version, for example v7.3 without HDF5, the case is
  // skipped rather than failed.
  if (!WriteMat(path, w.version, w.compression, vars))
    GTEST_SKIP() << "this matio cannot write " << w.name << " files";

  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  // An empty variable name leaves the choice to the reader; field is the only candidate here.
  ASSERT_TRUE(ReadMatFile(path, "", loaded.get(), &error)) << error;
  const std::unique_ptr<LoadedField> expected = Expected(m);
  EXPECT_EQ(loaded->lastCol, expected->lastCol);
  EXPECT_EQ(loaded->lastRow, expected->lastRow);
  EXPECT_EQ(loaded->scaleX, expected->scaleX);
  EXPECT_EQ(loaded->scaleY, expected->scaleY);
  // Both bounds are inclusive, since lastCol and lastRow are the last shown indices.
  for (int x = 0; x <= expected->lastCol; ++x)
    for (int y = 0; y <= expected->lastRow; ++y)
      ASSERT_EQ(loaded->samples[x][y], expected->samples[x][y]) << "display " << x << ", " << y;

  // Reading again with the name given, into the same LoadedField, must give the same far corner
  // sample.
  ASSERT_TRUE(ReadMatFile(path, "field", loaded.get(), &error)) << error;
  EXPECT_EQ(loaded->samples[expected->lastCol][expected->lastRow],
            expected->samples[expected->lastCol][expected->lastRow]);
}

// The shapes vary: tall, wide, a small 17 x 5, a 40 x 600, and a v4 file of only three columns.
INSTANTIATE_TEST_SUITE_P(
    Versions, MatWrittenByMatio,
    testing::Values(Written{"v5", MAT_FT_MAT5, MAT_COMPRESSION_NONE, 300, 270},
                    Written{"v5Compressed", MAT_FT_MAT5, MAT_COMPRESSION_ZLIB, 300, 270},
                    Written{"v5Small", MAT_FT_MAT5, MAT_COMPRESSION_NONE, 17, 5},
                    Written{"v73", MAT_FT_MAT73, MAT_COMPRESSION_NONE, 270, 300},
                    Written{"v73Compressed", MAT_FT_MAT73, MAT_COMPRESSION_ZLIB, 40, 600},
                    Written{"v4", MAT_FT_MAT4, MAT_COMPRESSION_NONE, 258, 3}),
    [](const testing::TestParamInfo<Written>& info) { return std::string(info.param.name); });

// Builds one file for each way of failing, then checks each refusal message in full, path first.
TEST(MatRefusal, FilesThatHoldNoField) {
  ScratchDir dir;
  Matrix m = MakeMatrix(300, 300);
  std::vector<double> cube;
  ASSERT_TRUE(WriteMat(dir.File("none.mat"), MAT_FT_MAT5, MAT_COMPRESSION_NONE,
                       {{"title", CharVar("title", "beam")}, {"cube", CubeVar("cube", cube)}}));
  ASSERT_TRUE(WriteMat(dir.File("whole.mat"), MAT_FT_MAT5, MAT_COMPRESSION_ZLIB,
                       {{"field", ComplexVar("field", m)}}));
  ASSERT_TRUE(WriteMat(dir.File("plain.mat"), MAT_FT_MAT5, MAT_COMPRESSION_NONE,
                       {{"field", ComplexVar("field", m)}}));
  ASSERT_TRUE(WriteMat(dir.File("v4.mat"), MAT_FT_MAT4, MAT_COMPRESSION_NONE,
                       {{"field", ComplexVar("field", m)}}));
  const test::Bytes v4 = test::ReadFileBytes(dir.File("v4.mat"));
  // A v4 file has no file header, so its variable starts at byte 0. Dropping the last 8 bytes
  // removes one double of the imaginary part.
  test::WriteFileBytes(dir.File("cut4.mat"), test::Bytes(v4.begin(), v4.end() - 8));
  const test::Bytes whole = test::ReadFileBytes(dir.File("whole.mat"));
  const test::Bytes plain = test::ReadFileBytes(dir.File("plain.mat"));
  // A v5 file has a 128-byte header, so its first variable starts at byte 128. Cutting 100 bytes
  // leaves whole.size() - 228 bytes after that offset, while the variable still claims
  // whole.size() - 128.
  test::WriteFileBytes(dir.File("cut.mat"), test::Bytes(whole.begin(), whole.end() - 100));
  // Keeping 5000 bytes leaves 5000 - 128 = 4872 bytes for a variable that claims plain.size() -
  // 128.
  test::WriteFileBytes(dir.File("cutPlain.mat"), test::Bytes(plain.begin(), plain.begin() + 5000));
  // Plain text with no MAT header, which matio must fail to read.
  test::WriteText(dir.File("text.mat"), "MATLAB is not in this file\n");

  struct Case {
    const char* file;
    const char* variable;
    std::string message;  // after the path
  };
  const std::string cutField = ": the file is cut short: the variable at byte 128 needs ";
  const Case cases[] = {
      {"none.mat", "",
       " holds no 2-D numeric variable (title: char 1 x 4, cube: double 2 x 3 x 4)"},
      {"none.mat", "cube", ": cube: the variable is 3-D (2 x 3 x 4); Orvanel shows 2-D matrices"},
      {"none.mat", "title",
       ": title: the variable is of class char; Orvanel shows double and "
       "single matrices"},
      {"whole.mat", "other",
       ": no variable named 'other' (it holds field: complex double 300 x 300)"},
      {"cut.mat", "",
       cutField + std::to_string(whole.size() - 128) + " bytes, the file holds " +
           std::to_string(whole.size() - 228)},
      {"cutPlain.mat", "",
       cutField + std::to_string(plain.size() - 128) + " bytes, the file holds " +
           std::to_string(5000 - 128)},
      {"cut4.mat", "",
       ": the file is cut short: the variable at byte 0 needs " + std::to_string(v4.size()) +
           " bytes, the file holds " + std::to_string(v4.size() - 8)},
      {"text.mat", "", ": not a MATLAB file that matio can read"},
      {"missing.mat", "", ""},
  };
  // A case with no message is missing.mat, which is never written. Only the "cannot open <path>: "
  // prefix is fixed, because the rest is the system's reason.
  for (const Case& c : cases) {
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    const std::string path = dir.File(c.file);
    EXPECT_FALSE(ReadMatFile(path, c.variable, loaded.get(), &error)) << c.file;
    if (c.message.empty())
      EXPECT_EQ(error.rfind("cannot open " + path + ": ", 0), 0u) << error;
    else
      EXPECT_EQ(error, path + c.message) << c.file << " " << c.variable;
  }
  std::string error;
  auto loaded = std::make_unique<LoadedField>();
  // A folder path must get its own message rather than the system's error text.
  EXPECT_FALSE(ReadMatFile(dir.Path(), "", loaded.get(), &error));
  EXPECT_EQ(error, "cannot open " + dir.Path() + ": it is a folder");
}

TEST(MatRefusal, NanAmongTheShownSamplesIsNamed) {
  ScratchDir dir;
  Matrix m = MakeMatrix(20, 30);
  // The column-major index 7 * 20 + 12 = 152 is row 12, column 7.
  m.im[7 * 20 + 12] = std::nan("");  // row 12, column 7
  ASSERT_TRUE(WriteMat(dir.File("nan.mat"), MAT_FT_MAT5, MAT_COMPRESSION_ZLIB,
                       {{"beam", ComplexVar("beam", m)}}));
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  // With no name given, the reader takes beam, the only variable. Its one NaN imaginary part
  // refuses the whole file and reports the sample's position.
  EXPECT_FALSE(ReadMatFile(dir.File("nan.mat"), "", loaded.get(), &error));
  EXPECT_EQ(error, dir.File("nan.mat") + ": beam: the sample at row 12, column 7 is NaN");
}

}  // namespace
}  // namespace orvanel
