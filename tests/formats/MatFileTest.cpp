// MATLAB files written here with matio itself (v4, v5 plain and compressed, v7.3 through HDF5),
// read back against the same values seen through an in-memory column-major view, and the files
// that are refused. SciPy-written files are read in PythonWrittenFieldsTest.cpp.

#include <gtest/gtest.h>
#include <matio.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "formats/ArrayView.h"
#include "formats/FieldList.h"
#include "formats/matlab/MatFile.h"
#include "formats/matlab/MatStructure.h"
#include "model/SampleConversion.h"
#include "support/Files.h"
#include "support/Outcome.h"

namespace orvanel {
namespace {

using test::ScratchDir;

// A column-major matrix as MATLAB holds it, with real and imaginary parts apart.
struct Matrix {
  std::size_t rows, cols;
  std::vector<double> re, im;
  mat_complex_split_t split{};  // what a variable made without a copy points to
};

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
  mat_t* mat = Mat_CreateVer(path.c_str(), nullptr, version);
  bool ok = mat != nullptr;
  for (const auto& [name, var] : vars) {
    if (ok) ok = Mat_VarWrite(mat, var, compression) == 0;
    Mat_VarFree(var);
  }
  if (mat != nullptr) Mat_Close(mat);
  return ok;
}

matvar_t* ComplexVar(const char* name, Matrix& m) {
  std::size_t dims[2] = {m.rows, m.cols};
  m.split = {m.re.data(), m.im.data()};
  return Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, &m.split,
                       MAT_F_COMPLEX | MAT_F_DONT_COPY_DATA);
}

matvar_t* CharVar(const char* name, const char* text) {
  std::size_t dims[2] = {1, std::strlen(text)};
  return Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UINT8, 2, dims, const_cast<char*>(text), 0);
}

matvar_t* CubeVar(const char* name, std::vector<double>& data) {
  std::size_t dims[3] = {1, 3, 4};  // frames of one row: no stack of fields
  data.assign(12, 1.0);
  return Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 3, dims, data.data(),
                       MAT_F_DONT_COPY_DATA);
}

// What the display must show of m: the same matrix through an interleaved column-major view.
std::unique_ptr<LoadedField> Expected(const Matrix& m) {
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
  EXPECT_TRUE(Done(ReadArrayView(view, "view", expected.get()), &error)) << error;
  return expected;
}

struct Written {
  const char* name;
  mat_ft version;
  matio_compression compression;
  std::size_t rows, cols;
};
void PrintTo(const Written& w, std::ostream* os) { *os << w.name; }

class MatWrittenByMatio : public testing::TestWithParam<Written> {};

TEST_P(MatWrittenByMatio, ShowsTheMatrix) {
  const Written& w = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("field.mat");
  Matrix m = MakeMatrix(w.rows, w.cols);
  std::vector<double> cube;
  std::vector<std::pair<std::string, matvar_t*>> vars;
  if (w.version != MAT_FT_MAT4) {
    vars.push_back({"title", CharVar("title", "beam")});
    vars.push_back({"cube", CubeVar("cube", cube)});
  }
  vars.push_back({"field", ComplexVar("field", m)});
  if (!WriteMat(path, w.version, w.compression, vars))
    GTEST_SKIP() << "this matio cannot write " << w.name << " files";

  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  ASSERT_TRUE(Done(ReadMatFile(path, "", loaded.get()), &error)) << error;
  const std::unique_ptr<LoadedField> expected = Expected(m);
  EXPECT_EQ(loaded->lastCol, expected->lastCol);
  EXPECT_EQ(loaded->lastRow, expected->lastRow);
  EXPECT_EQ(loaded->scaleX, expected->scaleX);
  EXPECT_EQ(loaded->scaleY, expected->scaleY);
  for (int x = 0; x <= expected->lastCol; ++x)
    for (int y = 0; y <= expected->lastRow; ++y)
      ASSERT_EQ(loaded->samples[x][y], expected->samples[x][y]) << "display " << x << ", " << y;

  ASSERT_TRUE(Done(ReadMatFile(path, "field", loaded.get()), &error)) << error;
  EXPECT_EQ(loaded->samples[expected->lastCol][expected->lastRow],
            expected->samples[expected->lastCol][expected->lastRow]);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MatWrittenByMatio,
    testing::Values(Written{"v5", MAT_FT_MAT5, MAT_COMPRESSION_NONE, 300, 270},
                    Written{"v5Compressed", MAT_FT_MAT5, MAT_COMPRESSION_ZLIB, 300, 270},
                    Written{"v5Small", MAT_FT_MAT5, MAT_COMPRESSION_NONE, 17, 5},
                    Written{"v73", MAT_FT_MAT73, MAT_COMPRESSION_NONE, 270, 300},
                    Written{"v73Compressed", MAT_FT_MAT73, MAT_COMPRESSION_ZLIB, 40, 600},
                    Written{"v4", MAT_FT_MAT4, MAT_COMPRESSION_NONE, 258, 3}),
    [](const testing::TestParamInfo<Written>& info) { return std::string(info.param.name); });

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
  test::WriteFileBytes(dir.File("cut4.mat"), test::Bytes(v4.begin(), v4.end() - 8));
  const test::Bytes whole = test::ReadFileBytes(dir.File("whole.mat"));
  const test::Bytes plain = test::ReadFileBytes(dir.File("plain.mat"));
  test::WriteFileBytes(dir.File("cut.mat"), test::Bytes(whole.begin(), whole.end() - 100));
  test::WriteFileBytes(dir.File("cutPlain.mat"), test::Bytes(plain.begin(), plain.begin() + 5000));
  test::WriteText(dir.File("text.mat"), "MATLAB is not in this file\n");
  ASSERT_TRUE(WriteMat(dir.File("v73.mat"), MAT_FT_MAT73, MAT_COMPRESSION_NONE,
                       {{"field", ComplexVar("field", m)}}));
  const test::Bytes v73 = test::ReadFileBytes(dir.File("v73.mat"));
  test::WriteFileBytes(dir.File("cut73.mat"), test::Bytes(v73.begin(), v73.end() - 1));
  test::WriteFileBytes(dir.File("header73.mat"), test::Bytes(v73.begin(), v73.begin() + 600));
  test::WriteFileBytes(dir.File("bare73.mat"), test::Bytes(v73.begin(), v73.begin() + 128));

  struct Case {
    const char* file;
    const char* variable;
    std::string message;  // after the path
    std::uint64_t frame = 0;
  };
  const std::string cutField = ": the file is cut short: the variable at byte 128 needs ";
  const Case cases[] = {
      {"none.mat", "",
       " holds no field, no 2-D double or single variable of at least 2 x 2 samples (title: char 1 "
       "x 4, cube: double 1 x 3 x 4)"},
      // A named 3-D variable is a stack of frames along its last dimension.
      {"none.mat", "cube", ": cube: the stack holds 4 frames; there is no frame 4", 4},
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
      // HDF5 cannot open a v7.3 file cut short, and matio then finds no variables in it.
      {"cut73.mat", "",
       ": the file is cut short: its HDF5 data ends at byte " + std::to_string(v73.size()) +
           ", the file holds " + std::to_string(v73.size() - 1) + " bytes"},
      {"header73.mat", "field",
       ": the file is cut short: its HDF5 data ends at byte " + std::to_string(v73.size()) +
           ", the file holds 600 bytes"},
      {"bare73.mat", "", ": the file is cut short: no HDF5 data follows its header"},
      {"missing.mat", "", ""},
  };
  for (const Case& c : cases) {
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    const std::string path = dir.File(c.file);
    EXPECT_FALSE(Done(ReadMatFile(path, c.variable, loaded.get(), {}, {}, c.frame), &error))
        << c.file;
    if (c.message.empty())
      EXPECT_EQ(error.rfind("cannot open " + path + ": ", 0), 0u) << error;
    else
      EXPECT_EQ(error, path + c.message) << c.file << " " << c.variable;
  }
  std::string error;
  auto loaded = std::make_unique<LoadedField>();
  EXPECT_FALSE(Done(ReadMatFile(dir.Path(), "", loaded.get()), &error));
  EXPECT_EQ(error, "cannot open " + dir.Path() + ": it is a folder");
}

// The first field, not the first matrix: a scalar or a 1 x 5 vector shows as a dot or a blank
// strip, so a file's field has at least 2 x 2 samples. A named variable may be thinner. The list
// of a file's variables says which are fields, in the file's order (by name in a v7.3 file, as
// HDF5 keeps them).
TEST(MatRead, TheFirstFieldIsAtLeastTwoByTwo) {
  for (const mat_ft version : {MAT_FT_MAT5, MAT_FT_MAT73}) {
    SCOPED_TRACE(version == MAT_FT_MAT5 ? "v5" : "v7.3");
    ScratchDir dir;
    const std::string path = dir.File("thin.mat");
    Matrix one = MakeMatrix(1, 1), row = MakeMatrix(1, 5), beam = MakeMatrix(6, 3);
    ASSERT_TRUE(WriteMat(path, version, MAT_COMPRESSION_NONE,
                         {{"one", ComplexVar("one", one)},
                          {"row", ComplexVar("row", row)},
                          {"t\x01\xff", CharVar("t\x01\xff", "text")},
                          {"wave", ComplexVar("wave", beam)}}));
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    ASSERT_TRUE(Done(ReadMatFile(path, "", loaded.get()), &error)) << error;
    const std::unique_ptr<LoadedField> expected = Expected(beam);
    EXPECT_TRUE(loaded->samples == expected->samples);
    ASSERT_TRUE(Done(ReadMatFile(path, "row", loaded.get()), &error)) << error;
    EXPECT_EQ(loaded->lastCol, 4);
    EXPECT_EQ(loaded->lastRow, 0);

    std::vector<FieldEntry> entries;
    ASSERT_TRUE(Done(ListMatFile(path, &entries), &error)) << error;
    ASSERT_EQ(entries.size(), 4u);
    const struct {
      const char* name;
      std::vector<std::uint64_t> dims;
      const char* type;
      bool isField;
    } want[] = {{"one", {1, 1}, "complex double", false},
                {"row", {1, 5}, "complex double", false},
                {"t\x01\xff", {1, 4}, "char", false},
                {"wave", {6, 3}, "complex double", true}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].name, want[i].name);
      EXPECT_EQ(entries[i].dims, want[i].dims) << want[i].name;
      EXPECT_EQ(entries[i].type, want[i].type) << want[i].name;
      EXPECT_EQ(entries[i].isField, want[i].isField) << want[i].name;
    }

    // A name from the file goes into a message with its bytes that are not text escaped.
    ASSERT_TRUE(WriteMat(path, version, MAT_COMPRESSION_NONE,
                         {{"t\x01\xff", CharVar("t\x01\xff", "text")}}));
    EXPECT_FALSE(Done(ReadMatFile(path, "", loaded.get()), &error));
    EXPECT_EQ(error, path +
                         " holds no field, no 2-D double or single variable of at least 2 x 2 "
                         "samples (t\\x01\\xff: char 1 x 4)");
  }
}

TEST(MatRefusal, NanAmongTheShownSamplesIsNamed) {
  ScratchDir dir;
  Matrix m = MakeMatrix(20, 30);
  m.im[7 * 20 + 12] = std::nan("");  // row 12, column 7
  ASSERT_TRUE(WriteMat(dir.File("nan.mat"), MAT_FT_MAT5, MAT_COMPRESSION_ZLIB,
                       {{"beam", ComplexVar("beam", m)}}));
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_FALSE(Done(ReadMatFile(dir.File("nan.mat"), "", loaded.get()), &error));
  EXPECT_EQ(error, dir.File("nan.mat") + ": beam: the sample at row 12, column 7 is NaN");
}

// v5 files put together by hand, in either byte order, for the structures that matio does not
// write itself and for the damage that the walk before matio must refuse.
class V5 {
 public:
  explicit V5(bool bigEndian) : big_(bigEndian) {}

  test::Bytes Word(std::uint32_t v) const {
    test::Bytes b(4);
    for (int i = 0; i < 4; ++i) b[std::size_t(big_ ? 3 - i : i)] = std::uint8_t(v >> (8 * i));
    return b;
  }
  test::Bytes Doubles(const std::vector<double>& values) const {
    test::Bytes b;
    for (double v : values) {
      std::uint64_t bits;
      std::memcpy(&bits, &v, 8);
      for (int i = 0; i < 8; ++i) b.push_back(std::uint8_t(bits >> (8 * (big_ ? 7 - i : i))));
    }
    return b;
  }
  // A tag of any length word, then the data and its padding to 8 bytes.
  test::Bytes Element(std::uint32_t type, const test::Bytes& data,
                      std::uint32_t length = ~0u) const {
    test::Bytes b =
        Join({Word(type), Word(length == ~0u ? std::uint32_t(data.size()) : length), data});
    b.resize((b.size() + 7) / 8 * 8, 0);
    return b;
  }
  // Type, length and up to 4 bytes of data in 8 bytes.
  test::Bytes Small(std::uint32_t type, const test::Bytes& data) const {
    test::Bytes b = Word((std::uint32_t(data.size()) << 16) | type);
    b.insert(b.end(), data.begin(), data.end());
    b.resize(8, 0);
    return b;
  }
  test::Bytes Name(const std::string& name) const {
    const test::Bytes text(name.begin(), name.end());
    return !name.empty() && name.size() <= 4 ? Small(1, text) : Element(1, text);
  }
  test::Bytes Matrix(std::uint32_t flags, const std::vector<std::uint32_t>& dims,
                     const std::string& name, const test::Bytes& rest) const {
    test::Bytes dimWords;
    for (std::uint32_t d : dims) dimWords = Join({dimWords, Word(d)});
    return Element(14, Join({Element(6, Join({Word(flags), Word(0)})), Element(5, dimWords),
                             Name(name), rest}));
  }
  // A double matrix of the given column-major values.
  test::Bytes DoubleMatrix(const std::string& name, std::uint32_t rows, std::uint32_t cols,
                           const std::vector<double>& values) const {
    return Matrix(6, {rows, cols}, name, Element(9, Doubles(values)));
  }
  // An element compressed as MATLAB compresses a variable, without padding.
  test::Bytes Compressed(const test::Bytes& element) const {
    uLongf size = compressBound(uLong(element.size()));
    test::Bytes z(size);
    EXPECT_EQ(compress2(z.data(), &size, element.data(), uLong(element.size()), 6), Z_OK);
    z.resize(size);
    return Join({Word(15), Word(std::uint32_t(z.size())), z});
  }
  test::Bytes File(const std::vector<test::Bytes>& elements) const {
    // The 128-byte header: 116 bytes of text padded with blanks, an unused subsystem offset of 8
    // bytes, the version and the byte-order mark. Made at its full size at once: grown by resize
    // from the text, g++ 12 at -O3 loses track of the buffer's size and warns of a copy beyond it.
    test::Bytes b(128, 0);
    const std::string text = "MATLAB 5.0 MAT-file, written by hand";
    std::fill(b.begin(), b.begin() + 116, ' ');
    std::copy(text.begin(), text.end(), b.begin());
    const std::array<std::uint8_t, 4> version = big_ ? std::array<std::uint8_t, 4>{1, 0, 'M', 'I'}
                                                     : std::array<std::uint8_t, 4>{0, 1, 'I', 'M'};
    std::copy(version.begin(), version.end(), b.begin() + 124);
    for (const test::Bytes& e : elements) b.insert(b.end(), e.begin(), e.end());
    return b;
  }

  static test::Bytes Join(std::initializer_list<test::Bytes> parts) {
    test::Bytes b;
    for (const test::Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  }

 private:
  bool big_;
};

// A cell holding a matrix and an empty cell, a struct with a field name length in a small
// element, a sparse matrix and a char array before the field: every one is walked, and the
// field reads the same in both byte orders, compressed or not.
TEST(MatRead, NestedVariablesBeforeTheFieldInEitherByteOrder) {
  ScratchDir dir;
  const std::vector<double> values = {1, -2, 0.5, 4, 3, -1};
  std::unique_ptr<LoadedField> first;
  for (const bool big : {false, true})
    for (const bool compressed : {false, true}) {
      const V5 v5(big);
      const test::Bytes cell = v5.Matrix(
          1, {1, 2}, "c", V5::Join({v5.DoubleMatrix("", 1, 2, {7, 8}), v5.Element(14, {})}));
      const test::Bytes fieldNames = {'w', 0, 0, 0, 0, 0, 0, 0, 's', 0, 0, 0, 0, 0, 0, 0};
      const test::Bytes strukt =
          v5.Matrix(2, {1, 1}, "st",
                    V5::Join({v5.Small(5, v5.Word(8)), v5.Element(1, fieldNames),
                              v5.DoubleMatrix("", 1, 1, {2}),
                              v5.Matrix(4, {1, 2}, "", v5.Element(4, {'h', 0, 'i', 0}))}));
      const test::Bytes sparse = v5.Matrix(
          5, {3, 3}, "sp",
          V5::Join({v5.Element(5, v5.Word(1)),
                    v5.Element(5, V5::Join({v5.Word(0), v5.Word(0), v5.Word(1), v5.Word(1)})),
                    v5.Element(9, v5.Doubles({5}))}));
      const test::Bytes text = v5.Matrix(4, {1, 3}, "txt", v5.Element(4, {'a', 0, 'b', 0, 'c', 0}));
      const test::Bytes field = v5.DoubleMatrix("field", 2, 3, values);
      std::vector<test::Bytes> vars = {cell, strukt, sparse, text, field};
      if (compressed)
        for (test::Bytes& var : vars) var = v5.Compressed(var);
      const std::string path = dir.File("nested.mat");
      test::WriteFileBytes(path, v5.File(vars));

      auto loaded = std::make_unique<LoadedField>();
      std::string error;
      ASSERT_TRUE(Done(ReadMatFile(path, "", loaded.get()), &error))
          << error << " big " << big << " compressed " << compressed;
      EXPECT_EQ(loaded->lastCol, 2);
      EXPECT_EQ(loaded->lastRow, 1);
      if (!first) {
        first = std::move(loaded);
        EXPECT_EQ(first->samples[1][1].amplitude, 255);  // 4, at row 1 and column 1
        continue;
      }
      EXPECT_TRUE(loaded->samples == first->samples)
          << "big " << big << " compressed " << compressed;
    }
}

// Damage that matio would trust (allocating what a length says, reading past the data,
// recursing without end, leaking on a broken stream) is refused before matio sees the file.
TEST(MatRefusal, DamagedStructureNeverReachesMatio) {
  ScratchDir dir;
  const V5 v5(false);
  const test::Bytes field = v5.DoubleMatrix("field", 2, 2, {1, 2, 3, 4});
  // 70 cells, each holding the next.
  test::Bytes nested = field;
  for (int i = 0; i < 70; ++i) nested = v5.Matrix(1, {1, 1}, "", nested);
  const test::Bytes inflated = v5.Compressed(field);
  test::Bytes cutStream(inflated.begin(), inflated.end() - 6);
  cutStream[4] = std::uint8_t(cutStream.size() - 8);
  // matio would look for the next variable 4 bytes before the walk does.
  test::Bytes unpadded = v5.DoubleMatrix("a", 1, 1, {1});
  unpadded[4] += 4;
  test::Bytes damagedStream = inflated;
  for (std::size_t i = 12; i < 20; ++i) damagedStream[i] ^= 0x5a;

  const std::string damaged = ": the variable at byte 128 is damaged: ";
  struct Case {
    const char* name;
    test::Bytes file;
    std::string message;  // after the path
  };
  const Case cases[] = {
      {"cells counted past the bytes", v5.File({v5.Matrix(1, {65535, 65535}, "c", {}), field}),
       damaged + "a cell array of 4294836225 cells in 0 bytes"},
      {"fields counted past the bytes",
       v5.File({v5.Matrix(2, {1000, 1000}, "s",
                          V5::Join({v5.Small(5, v5.Word(1)), v5.Element(1, {'a', 'b'})})),
                field}),
       damaged + "a struct array of 1000000 elements with 2 fields in 0 bytes"},
      {"nesting without end", v5.File({nested}),
       damaged + "its cells or fields nest deeper than 64 levels"},
      {"name longer than the variable",
       v5.File(
           {V5::Join({v5.Word(14), v5.Word(48), v5.Element(6, V5::Join({v5.Word(6), v5.Word(0)})),
                      v5.Element(5, V5::Join({v5.Word(1), v5.Word(1)})), v5.Word(1),
                      v5.Word(0xfffffff0), test::Bytes(8, 'x')})}),
       damaged + "an element of 4294967280 bytes runs past the end of its matrix"},
      {"compressed name longer than the variable",
       v5.File({v5.Compressed(
           V5::Join({v5.Word(14), v5.Word(48), v5.Element(6, V5::Join({v5.Word(6), v5.Word(0)})),
                     v5.Element(5, V5::Join({v5.Word(1), v5.Word(1)})), v5.Word(1),
                     v5.Word(0xfffffff0), test::Bytes(8, 'x')}))}),
       damaged + "an element of 4294967280 bytes runs past the end of its matrix"},
      {"length not padded", v5.File({unpadded, test::Bytes(8, 0), field}),
       damaged + "a matrix of 60 bytes is not padded to a multiple of 8"},
      {"fewer samples than its size", v5.File({v5.DoubleMatrix("field", 3, 4, {1, 2, 3})}),
       damaged + "a matrix of 12 elements holds 3"},
      {"negative dimension", v5.File({v5.Matrix(6, {0xffffffff, 2}, "field", v5.Element(9, {}))}),
       damaged + "a matrix has a negative dimension"},
      {"unknown class", v5.File({v5.Matrix(20, {1, 1}, "x", {}), field}),
       damaged + "a matrix is of the unknown class 20"},
      {"stream cut short", v5.File({cutStream}), damaged + "its compressed data is cut short"},
      {"stream damaged", v5.File({damagedStream}),
       damaged + "its compressed data is damaged (invalid distance too far back)"},
      {"stream goes on after the matrix",
       v5.File({v5.Compressed(V5::Join({field, test::Bytes(16, 0)}))}),
       damaged + "its compressed data goes on after the matrix"},
      {"compressed non-matrix", v5.File({v5.Compressed(v5.Element(9, v5.Doubles({1})))}),
       damaged + "its compressed data holds no matrix"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("damaged.mat");
    test::WriteFileBytes(path, c.file);
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    EXPECT_FALSE(Done(ReadMatFile(path, "", loaded.get()), &error)) << c.name;
    EXPECT_EQ(error, path + c.message) << c.name;
  }
}

// Inputs on which the fuzzer found matio failing, kept with its seeds: each is refused by the
// walk before matio opens it.
TEST(MatRefusal, FuzzerFindings) {
  struct Case {
    const char* file;
    std::string message;  // after the path
  };
  const Case cases[] = {
      // A v4 header whose name length is 1.8 GB: matio allocated it before reading a byte.
      {"v4-name-1.8gb.mat",
       ": the file is cut short: the variable at byte 0 needs 1818493011 bytes, the file holds "
       "211"},
      // A compressed variable whose stream breaks inside its samples: matio leaked its inflater.
      {"v5-damaged-stream.mat",
       ": the variable at byte 256 is damaged: its compressed data is damaged (invalid distance "
       "code)"},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(ORVANEL_TEST_DATA_DIR) + "/../fuzz/corpus/mat/" + c.file;
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    EXPECT_FALSE(Done(ReadMatFile(path, "", loaded.get()), &error)) << c.file;
    EXPECT_EQ(error, path + c.message) << c.file;
  }
}

// A v7.3 file with one byte of a dataset's layout changed (byte 1969 of v73-compressed.mat, 0 to
// 0x87): HDF5 1.10 copies from outside its buffers while reading the samples and crashes. The
// crash ends only the child process that reads the file, and the file is refused. How the child
// ends depends on the build (a signal, or a sanitizer's exit), so only the start is compared.
TEST(MatRefusal, HdfCrashIsARefusal) {
  const std::string path =
      std::string(ORVANEL_TEST_DATA_DIR) + "/../fuzz/corpus/mat/v73-hdf5-crash.mat";
  for (const char* variable : {"", "field"}) {
    auto loaded = std::make_unique<LoadedField>();
    loaded->lastCol = 77;
    std::string error;
    EXPECT_FALSE(Done(ReadMatFile(path, variable, loaded.get()), &error)) << variable;
    EXPECT_EQ(error.rfind(path + ": the HDF5 library failed on this file (", 0), 0u) << error;
    EXPECT_EQ(loaded->lastCol, 77);
  }
}

}  // namespace
}  // namespace orvanel
