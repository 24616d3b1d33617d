#pragma once
// From complex samples to the display: the picking of a rows x cols array onto the 256 x 256
// grid and the conversion of the picked samples to amplitude and phase, shared by the NumPy and
// MATLAB readers and by anything that holds an array in memory (formats/ArrayView.h).
//
// amplitude = Round(255 * |z| / M), M the largest |z| over the shown samples (every amplitude 0
// when M = 0); phase = Round(arg(z) * 120 / pi) mod 240, arg in (-pi, pi], z = 0 at phase 0.
// A NaN or infinite sample among the shown ones refuses the whole input.

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/LoadedField.h"
#include "model/Picking.h"
#include "platform/Status.h"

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

// The picked samples in double precision, [x][y] like fieldMap. About 1 MiB: keep it on the heap.
using ComplexGrid = std::array<std::array<std::complex<double>, kFieldSize>, kFieldSize>;

// Converts the picked samples (columns 0..ShownCols()-1, rows 0..ShownRows()-1 of z) and fills
// *out: samples, lastCol, lastRow, scaleX, scaleY; mapHeader is reset, note cleared. A NaN or
// infinite sample refuses the input, "<sourceName>: the sample at row R, column C is NaN" (R, C
// the array's own indices), and *out is left as it was.
//
// M and every amplitude and phase are those of the library's hypot and atan2, bit for bit, but
// most samples get them from a square root and a polynomial whose errors are bounded far below
// the distance to a rounding half; the library decides the rest.
Status FillFromComplex(const ComplexGrid& z, const DisplayPicking& picking,
                       const std::string& sourceName, LoadedField* out);
// The same by the library's hypot and atan2 for every sample: the rule as it is written above,
// against which the fast conversion is tested and measured.
Status FillFromComplexByLibrary(const ComplexGrid& z, const DisplayPicking& picking,
                                const std::string& sourceName, LoadedField* out);
// The fast conversion's phase of a sample whose components, scaled, are re and im in single
// precision, as it rounds it: 240.5 + arg(z) * 120 / pi, arg in (-pi, pi] (0 for z = 0), within
// 2.5e-5 for z = 0 and for every z whose larger component is from 2^-60 to 256 in size.
float SinglePhaseSteps(float re, float im);

// Picked samples as the conversion reads them, wherever they lie: display row y as the (re, im)
// pairs of the shown columns (in buffer, which holds 2 * kFieldSize doubles, or in place), and
// one sample by display position.
class PickedSamples {
 public:
  virtual ~PickedSamples() = default;
  virtual const double* Row(int y, double* buffer) const = 0;
  virtual std::complex<double> At(int x, int y) const = 0;
};

// The conversion of FillFromComplex, of picked samples held anywhere.
Status ConvertPicked(const PickedSamples& samples, const DisplayPicking& picking,
                     const std::string& sourceName, LoadedField* out);

}  // namespace orvanel
