#pragma once
// From complex samples to the display: the picking of a rows x cols array onto the 256 x 256
// grid and the conversion of the picked samples to amplitude and phase, shared by the NumPy and
// MATLAB readers and by anything that holds an array in memory.
//
// amplitude = Round(255 * |z| / M), M the largest |z| over the shown samples (every amplitude 0
// when M = 0); phase = Round(arg(z) * 120 / pi) mod 240, arg in (-pi, pi], z = 0 at phase 0.
// A NaN or infinite sample among the shown ones refuses the whole input.

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>

#include "field/LoadedField.h"
#include "field/Picking.h"

namespace orvanel {

// Which samples of a rows x cols array the display shows. Array rows are display rows (y),
// array columns display columns (x).
struct DisplayPicking {
  AxisFit cols{};
  AxisFit rows{};
  std::array<std::uint64_t, kFieldSize> colIndex{};  // array column shown at display column x
  std::array<std::uint64_t, kFieldSize> rowIndex{};  // array row shown at display row y
  int ShownCols() const { return cols.last + 1; }
  int ShownRows() const { return rows.last + 1; }
};
// rows and cols at least 1.
DisplayPicking PickDisplay(std::uint64_t rows, std::uint64_t cols);

// The picked samples in double precision, [x][y] like FieldMap. About 1 MiB: keep it on the heap.
using ComplexGrid = std::array<std::array<std::complex<double>, kFieldSize>, kFieldSize>;

// Converts the picked samples (columns 0..ShownCols()-1, rows 0..ShownRows()-1 of z) and fills
// *out: samples, lastCol, lastRow, scaleX, scaleY; mapHeader is reset, note cleared. A NaN or
// infinite sample refuses the input: false, *error = "<sourceName>: the sample at row R, column
// C is NaN" (R, C the array's own indices), and *out is left as it was.
//
// M and every amplitude and phase are those of the library's hypot and atan2, bit for bit, but
// most samples get them from a square root and a polynomial whose errors are bounded far below
// the distance to a rounding half; the library decides the rest.
bool FillFromComplex(const ComplexGrid& z, const DisplayPicking& picking,
                     const std::string& sourceName, LoadedField* out, std::string* error);
// The same by the library's hypot and atan2 for every sample: the rule as it is written above,
// against which the fast conversion is tested and measured.
bool FillFromComplexByLibrary(const ComplexGrid& z, const DisplayPicking& picking,
                              const std::string& sourceName, LoadedField* out, std::string* error);
// The fast conversion's phase of a sample whose components, scaled, are re and im in single
// precision, as it rounds it: 240.5 + arg(z) * 120 / pi, arg in (-pi, pi] (0 for z = 0), within
// 2.5e-5 for z = 0 and for every z whose larger component is from 2^-60 to 256 in size.
float SinglePhaseSteps(float re, float im);

// The element types the readers take: float32, float64, complex64, complex128.
enum class ElementType { kF4, kF8, kC8, kC16 };
std::size_t ElementBytes(ElementType type);
// NumPy's name of the type: "float32", "float64", "complex64", "complex128".
const char* ElementTypeName(ElementType type);

// One element at p (ElementBytes(type) bytes, any alignment) as a complex number; byteSwapped
// when the bytes are in the other order than this machine's. A real element has imaginary 0.
std::complex<double> DecodeElement(const std::uint8_t* p, ElementType type, bool byteSwapped);

// A 2-D array in memory: element (r, c) starts at data + r * rowStride + c * colStride (strides
// in bytes, either sign, any alignment), so a NumPy buffer of any layout is read without a copy.
struct ArrayView {
  const void* data = nullptr;
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  std::int64_t rowStride = 0;
  std::int64_t colStride = 0;
  ElementType type = ElementType::kC16;
  bool byteSwapped = false;
};

// Picks and converts an array in memory like the file readers do. Refuses (false, *error
// prefixed with sourceName, *out untouched) an empty array or a shown NaN or infinite sample.
// The caller vouches that every element of the view lies in memory it may read.
bool ReadArrayView(const ArrayView& view, const std::string& sourceName, LoadedField* out,
                   std::string* error);

// Row `row` (< view.rows) of an array in memory, every column of it, into out[0 .. cols - 1]. A
// NaN or infinite sample refuses it: false, *error = "<sourceName>: the sample at row R, column C
// is NaN" for the first one. The caller vouches for the memory as for ReadArrayView.
bool ReadArrayRow(const ArrayView& view, std::uint64_t row, std::complex<double>* out,
                  const std::string& sourceName, std::string* error);

}  // namespace orvanel
