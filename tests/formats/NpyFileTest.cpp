// .npy files made byte by byte (every header version, byte order and layout, and the broken
// ones), the display rule for complex samples, and arrays in memory of any strides. None of
// these needs Python.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "formats/ArrayView.h"
#include "formats/numpy/NpyFile.h"
#include "model/SampleConversion.h"
#include "support/Files.h"
#include "support/Outcome.h"
#include "support/ShortReadSource.h"

namespace orvanel {
namespace {

using test::Bytes;
using Complex = std::complex<double>;

// A file of the given version around the dict text; the '\n' is added here.
Bytes NpyBytes(int major, const std::string& dict, const Bytes& data = {}) {
  // The .npy preamble: the magic prefix, the major version from the argument and minor version 0,
  // then the header length in 2 bytes for version 1 and in 4 bytes for versions 2 and 3. No
  // padding is added, so the data follows the line break directly.
  Bytes bytes = {0x93, 'N', 'U', 'M', 'P', 'Y', std::uint8_t(major), 0};
  // The length counts the '\n' appended below: the 59-character dict from Dict("<c8", false, "(3,
  // 4)") gives 60, and so a version 1 header of 10 + 60 = 70 bytes.
  const std::uint32_t length = std::uint32_t(dict.size() + 1);
  const int lengthBytes = major == 1 ? 2 : 4;
  // Little-endian, low byte first: a length of 60 in version 1 is written as the bytes 60, 0.
  for (int i = 0; i < lengthBytes; ++i) bytes.push_back(std::uint8_t(length >> (8 * i)));
  bytes.insert(bytes.end(), dict.begin(), dict.end());
  bytes.push_back('\n');
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// The dict as NumPy writes it, with a comma before the closing brace; shape is pasted in as Python
// tuple text such as "(3, 4)", so malformed shapes can be written too.
std::string Dict(const std::string& descr, bool fortran, const std::string& shape) {
  return "{'descr': '" + descr + "', 'fortran_order': " + (fortran ? "True" : "False") +
         ", 'shape': " + shape + ", }";
}

// Appends the bytes of value in the byte order asked for, starting from the host's own
// representation.
template <typename T>
void Put(Bytes* bytes, T value, bool bigEndian) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  // The host's bytes are reversed exactly when the order asked for differs from the host's:
  // big-endian on a little-endian host, or little-endian on a big-endian one.
  if (bigEndian == (std::endian::native == std::endian::little)) std::reverse(raw, raw + sizeof(T));
  bytes->insert(bytes->end(), raw, raw + sizeof(T));
}

// The elements of values (rows x cols, given row by row) in the descr's type, order and layout.
Bytes Elements(const std::vector<Complex>& values, int rows, int cols, const std::string& descr,
               bool fortran) {
  // Only a leading '>' gives big-endian elements; '<', '=' and '|' all give little-endian ones.
  const bool big = descr[0] == '>';
  // The type code without its first character, so the descr must carry a byte-order character:
  // "<c16" gives "c16".
  const std::string code = descr.substr(1);
  Bytes bytes;
  // C order walks rows outermost and Fortran order columns outermost, so in both layouts the inner
  // index changes fastest in the bytes, while values is always read row by row. For 3 x 4 in
  // Fortran order the second element written (outer 0, inner 1) is values[4], row 1, column 0.
  for (int outer = 0; outer < (fortran ? cols : rows); ++outer)
    for (int inner = 0; inner < (fortran ? rows : cols); ++inner) {
      const Complex z = fortran ? values[std::size_t(inner * cols + outer)]
                                : values[std::size_t(outer * cols + inner)];
      // Complex codes write the real part and then the imaginary part; real codes keep the real
      // part alone.
      if (code == "c8") {
        Put(&bytes, float(z.real()), big);
        Put(&bytes, float(z.imag()), big);
      } else if (code == "c16") {
        Put(&bytes, z.real(), big);
        Put(&bytes, z.imag(), big);
      } else if (code == "f4") {
        Put(&bytes, float(z.real()), big);
      } else {
        Put(&bytes, z.real(), big);
      }
    }
  return bytes;
}

// Sample values whose display is known by hand: the largest magnitude is 255, so the amplitude
// is the magnitude rounded, halves to even; phases on and off the axes.
const std::vector<Complex> kValues = {
    {255, 0},     {0, 126.5},
    {-127.5, 0},  {0, -0.5},  // 255, 126, 128, 0
    {1.5, 0},     {0, 0},
    {-2.5, -0.0}, {3, 3},  // 2, 0, 2, 4
    {-0.0, -0.0}, {-1.0, 1.0},
    {0.0, 2.0},   {std::cos(-0.6 * kPi / 120) * 10, std::sin(-0.6 * kPi / 120) * 10}};
// Phases run in 240 steps to a turn, so 60 is pi/2, 120 is pi and -pi/2 wraps to 180; the last
// value's angle is -0.6 steps, which rounds to -1 and wraps to 239. A zero sample, even -0.0 -
// 0.0i, shows phase 0, while {0, -0.5} keeps phase 180 though its amplitude rounds to 0, and
// {-2.5, -0.0} has angle -pi, which wraps to 120.
const ApSample kExpected[] = {{255, 0}, {126, 60}, {128, 120}, {0, 180}, {2, 0},  {0, 0},
                              {2, 120}, {4, 30},   {0, 0},     {1, 90},  {2, 60}, {10, 239}};
// The shape kValues is laid out in, row by row.
constexpr int kRows = 3, kCols = 4;

::testing::AssertionResult ShowsValues(const LoadedField& f, const ApSample* expected) {
  // lastCol and lastRow are the last display indices, not counts, so a 3 x 4 array must give 3 and
  // 2.
  if (f.lastCol != kCols - 1 || f.lastRow != kRows - 1)
    return ::testing::AssertionFailure() << "extent " << int(f.lastCol) << " x " << int(f.lastRow);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      // samples is indexed column first, [x][y], while expected runs row by row, hence the swapped
      // indices.
      const ApSample got = f.samples[std::size_t(c)][std::size_t(r)];
      const ApSample want = expected[r * kCols + c];
      if (got != want)
        return ::testing::AssertionFailure()
               << "row " << r << " column " << c << ": " << int(got.amplitude) << "/"
               << int(got.phase) << " not " << int(want.amplitude) << "/" << int(want.phase);
    }
  return ::testing::AssertionSuccess();
}

// One parameter of the layout test: a header version, a descr and a layout; name also becomes the
// test's name.
struct Variant {
  const char* name;
  int major;
  const char* descr;
  bool fortran;
};
// Lets gtest print a variant by its name instead of its bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class NpyVariant : public testing::TestWithParam<Variant> {};

// Each variant encodes the same kValues and must show the same display; a 3 x 4 array fits the
// display as it is, so both scales stay 1, and no map header is set.
TEST_P(NpyVariant, ShowsTheSameField) {
  const Variant& v = GetParam();
  const Bytes bytes = NpyBytes(v.major, Dict(v.descr, v.fortran, "(3, 4)"),
                               Elements(kValues, kRows, kCols, v.descr, v.fortran));
  MemorySource source(bytes);
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  ASSERT_TRUE(Done(ReadNpy(source, "x.npy", loaded.get()), &error)) << error;
  // The type code after the byte-order character decides which display is expected.
  const std::string code = std::string(v.descr).substr(1);
  if (code[0] == 'c') {
    EXPECT_TRUE(ShowsValues(*loaded, kExpected));
  } else {
    // Real types keep the real parts only: the phase is 0 or 120.
    ApSample realOnly[kRows * kCols];
    for (int k = 0; k < kRows * kCols; ++k) {
      const double re = kValues[std::size_t(k)].real();
      // The magnitude |re| rounded with halves to even, and angle pi, phase 120, for negative
      // reals alone: -2.5 gives {2, 120}, while -0.0 gives {0, 0}.
      realOnly[k] = {std::uint8_t(std::nearbyint(std::abs(re))), std::uint8_t(re < 0 ? 120 : 0)};
    }
    EXPECT_TRUE(ShowsValues(*loaded, realOnly));
  }
  EXPECT_EQ(loaded->scaleX, 1.0f);
  EXPECT_EQ(loaded->scaleY, 1.0f);
  EXPECT_FALSE(loaded->mapHeader.has_value());
}

// Covers all three header versions, both explicit byte orders and '=', C and Fortran order, and
// the four element types.
INSTANTIATE_TEST_SUITE_P(
    Layouts, NpyVariant,
    testing::Values(Variant{"v1_c16", 1, "<c16", false}, Variant{"v2_c16", 2, "<c16", false},
                    Variant{"v3_c16", 3, "<c16", false}, Variant{"v1_c8", 1, "<c8", false},
                    Variant{"bigC8", 1, ">c8", false}, Variant{"bigC16Fortran", 2, ">c16", true},
                    Variant{"fortranC8", 3, "<c8", true}, Variant{"nativeC16", 1, "=c16", false},
                    Variant{"f8", 1, "<f8", false}, Variant{"bigF4Fortran", 1, ">f4", true},
                    Variant{"bigF8", 2, ">f8", false}, Variant{"f4", 1, "<f4", false}),
    [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// Headers that NumPy's own parser takes: keys in any order, double quotes, blanks around every
// token, a trailing comma inside the shape tuple, no trailing comma in the dict, and blanks after
// it.
TEST(NpyHeader, KeysInAnyOrderWithBlanksAndNoTrailingComma) {
  // The data is in Fortran order, so each dict's True must be read for the display to match.
  const Bytes data = Elements(kValues, kRows, kCols, "<c16", true);
  for (const std::string dict :
       {"{'shape':(3,4),'fortran_order':True,'descr':'<c16'}",
        "{ \"fortran_order\" : True , \"shape\" : ( 3 , 4 , ) , \"descr\" : \"<c16\" }     ",
        "{'descr': '<c16', 'fortran_order': True, 'shape': (3, 4), }"}) {
    const Bytes bytes = NpyBytes(1, dict, data);
    MemorySource source(bytes);
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    ASSERT_TRUE(Done(ReadNpy(source, "x.npy", loaded.get()), &error)) << dict << ": " << error;
    EXPECT_TRUE(ShowsValues(*loaded, kExpected)) << dict;
  }
}

// Every way NumPy writes or reads the four shown types in a header, as np.dtype takes them: the
// type code with or without a byte order, single-letter codes, names, a size with leading zeros,
// a one-field format string. Each reads as the plain spelling of its type.
TEST(NpyHeader, EveryNumPySpellingOfTheShownTypes) {
  // Each spelling beside the plain descr it must read as; the plain one sets the byte order and
  // type of the data written.
  const struct {
    const char* spelling;
    const char* plain;  // how the elements are written
  } spellings[] = {
      {"c8", "<c8"},          {"=c8", "<c8"},      {"|c8", "<c8"},
      {"F", "<c8"},           {"<F", "<c8"},       {">F", ">c8"},
      {"complex64", "<c8"},   {"csingle", "<c8"},  {"singlecomplex", "<c8"},
      {"c008", "<c8"},        {"<c8,", "<c8"},     {"c16", "<c16"},
      {"D", "<c16"},          {"=D", "<c16"},      {">D", ">c16"},
      {"complex128", "<c16"}, {"complex", "<c16"}, {"cdouble", "<c16"},
      {"complex_", "<c16"},   {"cfloat", "<c16"},  {"f", "<f4"},
      {"|f4", "<f4"},         {">f", ">f4"},       {"f04", "<f4"},
      {"float32", "<f4"},     {"single", "<f4"},   {"d", "<f8"},
      {"|d", "<f8"},          {">d", ">f8"},       {"f8", "<f8"},
      {"float64", "<f8"},     {"double", "<f8"},   {"float", "<f8"},
      {"float_", "<f8"},      {"float64,", "<f8"},
  };
  // Both files share one data block and differ only in the descr text, so equal samples show that
  // the spelling was read as its plain form.
  for (const auto& s : spellings) {
    const Bytes data = Elements(kValues, kRows, kCols, s.plain, false);
    const Bytes plain = NpyBytes(1, Dict(s.plain, false, "(3, 4)"), data);
    const Bytes spelt = NpyBytes(1, Dict(s.spelling, false, "(3, 4)"), data);
    MemorySource plainSource(plain), speltSource(spelt);
    auto want = std::make_unique<LoadedField>();
    auto got = std::make_unique<LoadedField>();
    std::string error;
    ASSERT_TRUE(Done(ReadNpy(plainSource, "x.npy", want.get()), &error)) << error;
    ASSERT_TRUE(Done(ReadNpy(speltSource, "x.npy", got.get()), &error))
        << s.spelling << ": " << error;
    EXPECT_TRUE(got->samples == want->samples) << s.spelling;
  }
  // What NumPy does not take either.
  for (const char* refused : {"<complex64", "F8", "D16", "d8", "c", "c4", "f2", "c32", "!c8",
                              "<<f4", "c8 ", " f4", "Complex64", "complex0064"}) {
    // 192 zero bytes are enough data for 3 x 4 complex128 (12 x 16), so the data size alone does
    // not make these fail.
    const Bytes bytes = NpyBytes(1, Dict(refused, false, "(3, 4)"), Bytes(192, 0));
    MemorySource source(bytes);
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    EXPECT_FALSE(Done(ReadNpy(source, "x.npy", loaded.get()), &error)) << refused;
  }
}

// One refused file: name becomes the test's name and problem is the expected message.
struct Refusal {
  const char* name;
  Bytes bytes;
  std::string problem;  // the whole message after "x.npy: "
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// Keeps the first size bytes and drops the rest.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Overwrites the header length at byte 8, after the six-byte magic and the two version bytes, in 2
// or 4 little-endian bytes, without changing the file's size.
Bytes WithLength(Bytes bytes, std::uint32_t length, int lengthBytes) {
  for (int i = 0; i < lengthBytes; ++i) bytes[8 + std::size_t(i)] = std::uint8_t(length >> (8 * i));
  return bytes;
}

// A valid version 1 file: a 70-byte header and 96 bytes of data, 12 complex64 samples of 8 bytes,
// 166 bytes in all; the version 2 one has a 72-byte header and 168 bytes in all.
const Bytes kGood = NpyBytes(1, Dict("<c8", false, "(3, 4)"), Bytes(96, 0));
const Bytes kGoodV2 = NpyBytes(2, Dict("<c8", false, "(3, 4)"), Bytes(96, 0));

// A valid 3 x 4 file whose samples are all 1 + 1i except the one at (row, col), whose imaginary
// part is value, so any refusal points at that sample.
Bytes WithSample(const std::string& descr, int row, int col, double value) {
  std::vector<Complex> values(12, Complex(1, 1));
  values[std::size_t(row * 4 + col)] = Complex(1, value);
  return NpyBytes(1, Dict(descr, false, "(3, 4)"), Elements(values, 3, 4, descr, false));
}

// The tail of every message that refuses an element type.
const char* const kTypes = "; Orvanel shows float32, float64, complex64 and complex128 arrays";

class NpyRefusal : public testing::TestWithParam<Refusal> {};

// The whole message is compared, the file name prefix included.
TEST_P(NpyRefusal, SaysWhy) {
  const Refusal& r = GetParam();
  MemorySource source(r.bytes);
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_FALSE(Done(ReadNpy(source, "x.npy", loaded.get()), &error));
  EXPECT_EQ(error, std::string("x.npy: ") + r.problem);
}

// Byte positions in the messages count from the dict's opening brace: in Dict's text "(3, 4)"
// starts at byte 50, so the '-' of "(-3, 4)" is at 51; after the 59-byte dict the blank at 59
// passes as padding, the 'x' at 60 does not. The 91-byte header of sizeOverflow is 12 preamble
// bytes and a 78-byte dict with its line break; 4294967296 squared times 16 bytes is 2^68.
INSTANTIATE_TEST_SUITE_P(
    Files, NpyRefusal,
    testing::Values(
        Refusal{"empty", {}, "the file holds 0 bytes, fewer than the preamble of a .npy file"},
        Refusal{"badMagic", Bytes{'N', 'U', 'M', 'P', 'Y', 0, 1, 0, 0, 0, 0, 0},
                "not a .npy file: it does not start with \\x93NUMPY"},
        Refusal{"shortPreambleV2", Cut(kGoodV2, 11),
                "the file holds 11 bytes, fewer than the preamble of a .npy file"},
        Refusal{"version4",
                [] {
                  Bytes b = kGood;
                  // Byte 6 is the major version.
                  b[6] = 4;
                  return b;
                }(),
                "the .npy format version 4.0 is unknown; Orvanel reads 1.0, 2.0 and 3.0"},
        Refusal{"lengthPastEndV1", WithLength(Cut(kGood, 60), 0xFFFF, 2),
                "the header of 65535 bytes runs past the end of the file (60 bytes)"},
        Refusal{"lengthPastEndV2", WithLength(kGoodV2, 0xFFFFFFF0u, 4),
                "the header of 4294967280 bytes runs past the end of the file (168 bytes)"},
        Refusal{"lengthPastEndV3", WithLength(NpyBytes(3, Dict("<c8", false, "(1, 1)")), 200, 4),
                "the header of 200 bytes runs past the end of the file (72 bytes)"},
        Refusal{"noLineBreak",
                [] {
                  Bytes b = NpyBytes(1, Dict("<c8", false, "(3, 4)"));
                  // This file has no data, so its last byte is the header's closing line break.
                  b.back() = ' ';
                  return b;
                }(),
                "the header does not end with a line break"},
        Refusal{"notClosed",
                NpyBytes(1, "{'descr': '<c8', 'fortran_order': False, 'shape': (3, 4)"),
                "the header is not a valid dict: expected ',' or '}' at byte 56"},
        Refusal{"unquotedKey", NpyBytes(2, "{descr: '<c8'}"),
                "the header is not a valid dict: expected a quoted string at byte 1"},
        Refusal{"openString", NpyBytes(3, "{'descr: '<c8'}"),
                "the header is not a valid dict: expected ':' after 'descr: ' at byte 10"},
        Refusal{"unknownKey",
                NpyBytes(1, "{'descr': '<c8', 'fortran_order': False, 'shape': (3, 4), 'x': 1}"),
                "the header has an unknown key 'x'"},
        // Bytes of the header that are not text are escaped in the message.
        Refusal{"unknownKeyOfNoText",
                NpyBytes(1, "{'descr': '<c8', 'fortran_order': False, 'shape': (3, 4), 'k" +
                                std::string(1, '\0') + "\xff\x01': 1}"),
                "the header has an unknown key 'k\\x00\\xff\\x01'"},
        Refusal{"typeOfNoText", NpyBytes(1, Dict("<c\x01\xc3", false, "(3, 4)"), Bytes(96, 0)),
                std::string("the array holds '<c\\x01\\xc3' values") + kTypes},
        Refusal{"twice", NpyBytes(1, "{'descr': '<c8', 'descr': '<c8'}"),
                "the header names 'descr' twice"},
        Refusal{"noShape", NpyBytes(1, "{'descr': '<c8', 'fortran_order': False}"),
                "the header lacks 'shape'"},
        Refusal{"junkAfter", NpyBytes(1, Dict("<c8", false, "(3, 4)") + " x"),
                "the header has more than padding after its dict, at byte 60"},
        Refusal{"orderNotBool",
                NpyBytes(1, "{'descr': '<c8', 'fortran_order': 0, 'shape': (3, 4)}"),
                "the header's fortran_order is not True or False"},
        Refusal{"shapeNotTuple", NpyBytes(1, Dict("<c8", false, "(5)")),
                "the header's shape is not a tuple"},
        Refusal{"negativeDimension", NpyBytes(1, Dict("<c8", false, "(-3, 4)")),
                "the header is not a valid dict: expected a string, a number, True, False, a "
                "tuple or a list at byte 51"},
        Refusal{"dimensionPast64Bits", NpyBytes(1, Dict("<c8", false, "(18446744073709551616, 4)")),
                "the header's shape has a dimension past 64 bits"},
        Refusal{"oneD", NpyBytes(1, Dict("<f8", false, "(5,)"), Bytes(40, 0)),
                "the array is 1-D (5,); Orvanel shows 2-D arrays"},
        Refusal{"threeD", NpyBytes(2, Dict("<c8", false, "(2, 3, 4)"), Bytes(192, 0)),
                "the array is 3-D (2, 3, 4); Orvanel shows 2-D arrays"},
        Refusal{"zeroD", NpyBytes(1, Dict("<c8", false, "()"), Bytes(8, 0)),
                "the array is 0-D (); Orvanel shows 2-D arrays"},
        Refusal{"zeroRows", NpyBytes(1, Dict("<c8", false, "(0, 5)")),
                "the array is 0 x 5, which holds no samples"},
        Refusal{"int64", NpyBytes(1, Dict("<i8", false, "(3, 4)"), Bytes(96, 0)),
                std::string("the array holds int64 values") + kTypes},
        Refusal{"bool", NpyBytes(1, Dict("|b1", false, "(3, 4)"), Bytes(12, 0)),
                std::string("the array holds bool values") + kTypes},
        Refusal{"object", NpyBytes(1, Dict("|O", false, "(3, 4)"), Bytes(96, 0)),
                std::string("the array holds object values") + kTypes},
        Refusal{"float16", NpyBytes(3, Dict("<f2", false, "(3, 4)"), Bytes(24, 0)),
                std::string("the array holds float16 values") + kTypes},
        Refusal{"structured",
                NpyBytes(1,
                         "{'descr': [('re', '<f8'), ('im', '<f8')], 'fortran_order': False, "
                         "'shape': (3, 4)}",
                         Bytes(192, 0)),
                std::string("the array holds structured values") + kTypes},
        Refusal{"truncatedData", Cut(kGood, kGood.size() - 1),
                "a 3 x 4 complex64 array needs 96 bytes after the 70-byte header, the file holds "
                "95"},
        Refusal{"sizeOverflow",
                NpyBytes(2, Dict("<c16", false, "(4294967296, 4294967296)"), Bytes(16, 0)),
                "a 4294967296 x 4294967296 complex128 array needs more than 2^64 bytes after the "
                "91-byte header, the file holds 16"},
        Refusal{"nan", WithSample("<c8", 1, 2, std::nan("")),
                "the sample at row 1, column 2 is NaN"},
        Refusal{"infinite", WithSample(">c16", 2, 0, -HUGE_VAL),
                "the sample at row 2, column 0 is infinite"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(NpyRead, OnlyShownSamplesAreJudged) {
  // Resampling 300 rows onto 256 leaves some rows unshown; a NaN there does not matter.
  const DisplayPicking picking = PickDisplay(300, 1);
  // The first array row from 1 up that no display row picks; 256 picks cannot cover 300 rows, so
  // one exists below 300.
  std::uint64_t hidden = 1;
  while (std::find(picking.rowIndex.begin(), picking.rowIndex.end(), hidden) !=
         picking.rowIndex.end())
    ++hidden;
  std::vector<Complex> values(300, Complex(1, 0));
  values[hidden] = Complex(std::nan(""), 0);
  const Bytes bytes =
      NpyBytes(1, Dict("<c16", false, "(300, 1)"), Elements(values, 300, 1, "<c16", false));
  MemorySource source(bytes);
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  ASSERT_TRUE(Done(ReadNpy(source, "x.npy", loaded.get()), &error)) << error;
  EXPECT_EQ(loaded->lastRow, 255);
  // Every shown sample is 1 + 0i, the largest magnitude, so each shows amplitude 255 and phase 0.
  EXPECT_EQ(loaded->samples[0][255], (ApSample{255, 0}));

  // An infinity in a shown row is refused, and the message names the array row, not display row
  // 200.
  values[picking.rowIndex[200]] = Complex(0, HUGE_VAL);
  const Bytes shown =
      NpyBytes(1, Dict("<c16", false, "(300, 1)"), Elements(values, 300, 1, "<c16", false));
  MemorySource shownSource(shown);
  EXPECT_FALSE(Done(ReadNpy(shownSource, "x.npy", loaded.get()), &error));
  EXPECT_EQ(error, "x.npy: the sample at row " + std::to_string(picking.rowIndex[200]) +
                       ", column 0 is infinite");
}

TEST(NpyRead, ShortReadIsRefused) {
  // 300 x 300 complex128 needs 1,440,000 bytes of data.
  const Bytes bytes = NpyBytes(1, Dict("<c16", false, "(300, 300)"), Bytes(300 * 300 * 16, 0));
  // The source is given half the bytes and the full size.
  ShortReadSource source(bytes.data(), bytes.size() / 2, bytes.size());
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_FALSE(Done(ReadNpy(source, "cut.npy", loaded.get()), &error));
  // rfind from position 0 tests for a prefix.
  EXPECT_EQ(error.rfind("cut.npy: reading ", 0), 0u) << error;
  EXPECT_NE(error.find(" stopped after "), std::string::npos) << error;
}

// Every way of gathering the picks gives the same field: pick by pick, merged runs, and
// whole-line reads, in both layouts.
TEST(NpyRead, ReadTuningChangesNothingShown) {
  // Both sides exceed 256, so both axes are resampled and the picks are spread over the file.
  constexpr int rows = 290, cols = 700;
  for (const bool fortran : {false, true}) {
    std::vector<Complex> values;
    // Real and imaginary parts both vary with k, so samples taken from a wrong position would
    // differ.
    for (int k = 0; k < rows * cols; ++k) values.emplace_back(k % 977, (k * 7) % 1013 - 500.0);
    const std::string shape = "(" + std::to_string(rows) + ", " + std::to_string(cols) + ")";
    const Bytes bytes =
        NpyBytes(1, Dict("<c8", fortran, shape), Elements(values, rows, cols, "<c8", fortran));
    MemorySource source(bytes);
    auto reference = std::make_unique<LoadedField>();
    std::string error;
    // The reference read uses NpyReadTuning{0, 8}; every tuning in the loop below must give equal
    // samples.
    ASSERT_TRUE(Done(ReadNpy(source, "x.npy", reference.get(), NpyReadTuning{0, 8}), &error))
        << error;
    // The pick at display (x, y) is the array's (rowIndex[y], colIndex[x]).
    const DisplayPicking picking = PickDisplay(rows, cols);
    // values runs row by row, so the array's (r, c) is at r * cols + c.
    const Complex corner = values[picking.rowIndex[255] * cols + picking.colIndex[255]];
    // The angle is scaled to 240 steps per turn, and 240 is added before the remainder so that
    // negative angles wrap: -pi/2 gives -60, then 180.
    EXPECT_EQ(reference->samples[255][255].phase,
              (int(std::nearbyint(std::arg(corner) * 120 / kPi)) + 240) % 240);
    for (const NpyReadTuning tuning :
         {NpyReadTuning{}, NpyReadTuning{4096, 65536}, NpyReadTuning{1u << 30, 1u << 30}}) {
      auto loaded = std::make_unique<LoadedField>();
      ASSERT_TRUE(Done(ReadNpy(source, "x.npy", loaded.get(), tuning), &error)) << error;
      EXPECT_TRUE(loaded->samples == reference->samples)
          << "fortran " << fortran << " gap " << tuning.mergeGap;
    }
  }
}

// An 8 GiB array, sparse on disk: only the picked samples are read, at 64-bit offsets.
TEST(NpyRead, SparseEightGibArrayOpens) {
  test::ScratchDir dir;
  // 32768 squared complex64 samples of 8 bytes are 2^33 bytes, 8 GiB.
  constexpr std::uint64_t side = 32768;
  for (const bool fortran : {false, true}) {
    const std::string path = dir.File(fortran ? "f.npy" : "c.npy");
    // The data starts right after this header.
    const Bytes header = EncodeNpyHeader(side, side, "<c8", fortran);
    const DisplayPicking picking = PickDisplay(side, side);
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Extending the file with ftruncate writes no data: the bytes not written read back as zeros,
    // and where the file system supports holes they take no disk space.
    ASSERT_EQ(::ftruncate(fd, off_t(header.size() + side * side * 8)), 0);
    ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), ssize_t(header.size()));
    // Two shown samples: the last shown one, and one beside it that no display pixel shows.
    auto put = [&](std::uint64_t r, std::uint64_t c, float re, float im) {
      // The element's index in the file's layout; times 8 it passes 32 bits, so the offsets must
      // be 64-bit.
      const std::uint64_t index = fortran ? c * side + r : r * side + c;
      const float v[2] = {re, im};
      return ::pwrite(fd, v, sizeof v, off_t(header.size() + index * 8)) == ssize_t(sizeof v);
    };
    // 0 + 2i is the largest shown magnitude, so it shows amplitude 255 and phase 60, pi/2.
    ASSERT_TRUE(put(picking.rowIndex[255], picking.colIndex[255], 0, 2));
    ASSERT_TRUE(put(picking.rowIndex[255], picking.colIndex[255] - 1, std::nanf(""), 0));
    // -1 is half the largest magnitude: 127.5 rounds to even, 128, with phase 120 for pi. Display
    // x is the column, so it lands in samples[7][3].
    ASSERT_TRUE(put(picking.rowIndex[3], picking.colIndex[7], -1, 0));
    ::close(fd);

    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    ASSERT_TRUE(Done(ReadNpyFile(path, loaded.get()), &error)) << error;
    EXPECT_EQ(loaded->lastCol, 255);
    EXPECT_EQ(loaded->lastRow, 255);
    // 32768 array columns over the display with 255 as the divisor, computed in long double and
    // then rounded to float.
    EXPECT_EQ(loaded->scaleX, float(32768.0L / 255));
    EXPECT_EQ(loaded->samples[255][255], (ApSample{255, 60}));
    EXPECT_EQ(loaded->samples[7][3], (ApSample{128, 120}));
    // Column 254 of the last display row reads a zero, not the NaN beside the shown sample.
    EXPECT_EQ(loaded->samples[254][255], (ApSample{0, 0}));
  }
}

// EncodeNpyHeader writes version 1 and pads the header to a multiple of 64 bytes ending in '\n',
// and ReadNpyHeader reads it back; with no data behind it, dataOffset equals the header's size.
TEST(NpyHeader, EncodedHeaderReadsBack) {
  for (const bool fortran : {false, true}) {
    const Bytes header = EncodeNpyHeader(300, 1000, "<c8", fortran);
    EXPECT_EQ(header.size() % 64, 0u);
    EXPECT_EQ(header.back(), '\n');
    EXPECT_EQ(header[6], 1);
    MemorySource source(header);
    NpyHeader parsed;
    std::string problem;
    ASSERT_TRUE(Done(ReadNpyHeader(source, &parsed), &problem)) << problem;
    EXPECT_EQ(parsed.descr, "<c8");
    EXPECT_EQ(parsed.fortranOrder, fortran);
    EXPECT_EQ(parsed.shape, (std::vector<std::uint64_t>{300, 1000}));
    EXPECT_EQ(parsed.dataOffset, header.size());
    EXPECT_EQ(DescribeNpyArray(parsed), "2-D complex64 (300, 1000)");
  }
}

// 5000 nested '[' must end in a refusal that names the nesting depth, not in a parse 5000 calls
// deep.
TEST(NpyHeader, DeepNestingIsRefusedNotRecursed) {
  const std::string dict = "{'descr': " + std::string(5000, '[') + "}";
  NpyHeader header;
  std::string problem;
  // ParseNpyDict takes the dict text with its closing line break.
  EXPECT_FALSE(Done(ParseNpyDict(dict + "\n", &header), &problem));
  EXPECT_NE(problem.find("nest too deeply"), std::string::npos) << problem;
}

// The display rule on its own: no sample, overflowing magnitudes, and arrays in memory.
TEST(ComplexField, AllZeroFieldHasNoAmplitudeAndNoPhase) {
  // Every sample not set here stays zero; the grid is indexed [column][row].
  auto z = std::make_unique<ComplexGrid>();
  (*z)[1][0] = Complex(-0.0, -0.0);
  auto loaded = std::make_unique<LoadedField>();
  // Left over from an earlier load: a successful fill must clear both the map header and the note.
  loaded->mapHeader = MapSize{3, 3};
  loaded->note = "earlier";
  std::string error;
  // PickDisplay(2, 3) takes 2 rows and 3 columns, hence lastCol 2 and lastRow 1.
  ASSERT_TRUE(Done(FillFromComplex(*z, PickDisplay(2, 3), "z", loaded.get()), &error));
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) EXPECT_EQ(loaded->samples[x][y], (ApSample{0, 0}));
  EXPECT_EQ(loaded->lastCol, 2);
  EXPECT_EQ(loaded->lastRow, 1);
  EXPECT_FALSE(loaded->mapHeader.has_value());
  EXPECT_TRUE(loaded->note.empty());
}

TEST(ComplexField, MagnitudesPastTheDoubleRangeStillScale) {
  const double big = std::numeric_limits<double>::max();
  auto z = std::make_unique<ComplexGrid>();
  (*z)[0][0] = Complex(big, big);  // |z| itself overflows
  (*z)[1][0] = Complex(-big / 2, 0);
  (*z)[2][0] = Complex(0, 1e300);
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  ASSERT_TRUE(Done(FillFromComplex(*z, PickDisplay(1, 3), "z", loaded.get()), &error)) << error;
  // The largest magnitude scales to 255 though it exceeds the double range, and phase 30 is pi/4.
  EXPECT_EQ(loaded->samples[0][0], (ApSample{255, 30}));
  EXPECT_EQ(loaded->samples[1][0], (ApSample{90, 120}));  // 255 / (2 sqrt 2) = 90.1
  // 1e300 is far below the largest magnitude, so its amplitude rounds to 0, yet its phase 60 is
  // kept.
  EXPECT_EQ(loaded->samples[2][0], (ApSample{0, 60}));
}

TEST(ComplexField, NothingIsFilledOnRefusal) {
  auto z = std::make_unique<ComplexGrid>();
  (*z)[0][0] = Complex(1, 0);
  (*z)[2][1] = Complex(0, -std::numeric_limits<double>::quiet_NaN());
  auto loaded = std::make_unique<LoadedField>();
  // Values set before the call must survive the refusal, so the grid is judged before anything is
  // written.
  loaded->samples[0][0] = ApSample{7, 9};
  loaded->lastCol = 5;
  std::string error;
  EXPECT_FALSE(Done(FillFromComplex(*z, PickDisplay(2, 3), "z", loaded.get()), &error));
  // The NaN set at [2][1] is reported as row 1, column 2; its sign does not matter.
  EXPECT_EQ(error, "z: the sample at row 1, column 2 is NaN");
  EXPECT_EQ(loaded->samples[0][0], (ApSample{7, 9}));
  EXPECT_EQ(loaded->lastCol, 5);
}

// The same 3 x 4 values through views of every layout give the hand-known display.
TEST(ComplexField, ArrayViewsOfAnyStrides) {
  // One view layout: element type and byte order in descr, column-major storage, and rows stored
  // in reverse.
  struct Layout {
    const char* name;
    const char* descr;
    bool fortran;
    bool flipRows;  // rows stored bottom first, the view starting at the last and going back
  };
  for (const Layout& l :
       {Layout{"c16", "<c16", false, false}, Layout{"c8 Fortran", "<c8", true, false},
        Layout{"swapped c16 flipped", ">c16", false, true},
        Layout{"swapped c8 Fortran flipped", ">c8", true, true}}) {
    std::vector<Complex> stored = kValues;
    // Swaps row r with row kRows - 1 - r; with 3 rows, rows 0 and 2 swap and row 1 stays.
    if (l.flipRows)
      for (int r = 0; r < kRows / 2; ++r)
        for (int c = 0; c < kCols; ++c)
          std::swap(stored[std::size_t(r * kCols + c)],
                    stored[std::size_t((kRows - 1 - r) * kCols + c)]);
    // One spare byte in front, so that no element is aligned.
    Bytes memory = {0};
    const Bytes elements = Elements(stored, kRows, kCols, l.descr, l.fortran);
    memory.insert(memory.end(), elements.begin(), elements.end());
    // Both "<c8" and ">c8" are complex64.
    const bool c8 = std::string(l.descr).substr(1) == "c8";
    const std::int64_t item = c8 ? 8 : 16;
    ArrayView view;
    view.rows = kRows;
    view.cols = kCols;
    view.type = c8 ? ElementType::kC8 : ElementType::kC16;
    // Swapped when the stored byte order differs from the host's: '>' on a little-endian host, '<'
    // on a big-endian one.
    view.byteSwapped = (l.descr[0] == '>') == (std::endian::native == std::endian::little);
    // Strides are in bytes: in C order c16 rows are 4 x 16 = 64 bytes apart, in Fortran order c8
    // columns are 3 x 8 = 24 bytes apart.
    view.rowStride = l.fortran ? item : item * kCols;
    view.colStride = l.fortran ? item * kRows : item;
    // Skips the spare byte.
    view.data = memory.data() + 1;
    if (l.flipRows) {
      // The view starts at the last stored row, which holds logical row 0, and a negative stride
      // walks back: for C-order c16 that is 1 + 64 x 2 = 129 bytes in, with stride -64.
      view.data = memory.data() + 1 + view.rowStride * (kRows - 1);
      view.rowStride = -view.rowStride;
    }
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    ASSERT_TRUE(Done(ReadArrayView(view, "view", loaded.get()), &error)) << l.name << ": " << error;
    EXPECT_TRUE(ShowsValues(*loaded, kExpected)) << l.name;
  }
}

// A view with no rows is refused with the same wording as a .npy of shape (0, n).
TEST(ComplexField, EmptyViewIsRefused) {
  ArrayView view;
  view.rows = 0;
  view.cols = 7;
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  EXPECT_FALSE(Done(ReadArrayView(view, "view", loaded.get()), &error));
  EXPECT_EQ(error, "view: the array is 0 x 7, which holds no samples");
}

}  // namespace
}  // namespace orvanel
