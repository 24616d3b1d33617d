#pragma once
// From complex samples to the display: the picking of a rows x cols array onto the 256 x 256
// grid and the conversion of the picked samples to amplitude and phase, shared by the NumPy and
// MATLAB readers and by anything that holds an array in memory (formats/ArrayView.h).
//
// amplitude = Round(255 * |z| / M), M the largest |z| over the shown samples (every amplitude 0
// when M = 0), or the viewport's amplitude scale where that is larger (a stack's M); phase =
// Round(arg(z) * 120 / pi) mod 240, arg in (-pi, pi], z = 0 at phase 0. A NaN or infinite sample
// among the shown ones refuses the whole input.

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/LoadedField.h"
#include "model/Picking.h"
#include "model/Viewport.h"
#include "platform/Status.h"

namespace orvanel {

// Which samples of a rows x cols array the display shows. Array rows are display rows (y),
// array columns display columns (x).
struct DisplayPicking {
  AxisPicks cols{};  // the display columns that show the field and the array column of each
  AxisPicks rows{};
  // The array columns and rows that are read, ascending: the picked ones, or with the mean every
  // one of the region (cols.block and rows.block then say which display pixel each one joins).
  std::vector<std::uint64_t> colIndex;
  std::vector<std::uint64_t> rowIndex;
  int gridWidth = kFieldSize;
  int gridHeight = kFieldSize;
  // The whole input's size, of which the region is a part.
  std::uint64_t inputWidth = 0;
  std::uint64_t inputHeight = 0;
  bool mean = false;            // some display pixel is the mean of more than one sample
  double amplitudeScale = 0.0;  // the viewport's: 0, or the M to use when not below the shown one
  int ShownCols() const { return int(colIndex.size()); }
  int ShownRows() const { return int(rowIndex.size()); }
  // The columns read are side by side in the array.
  bool ContiguousCols() const {
    return colIndex.empty() || colIndex.back() - colIndex.front() + 1 == colIndex.size();
  }
};
// rows and cols at least 1; a viewport that CheckViewport accepts for them.
DisplayPicking PickDisplay(std::uint64_t rows, std::uint64_t cols, const Viewport& viewport = {});

// Complex samples in double precision, [x][y] like fieldMap (256 x 256 unless told otherwise).
class ComplexGrid {
 public:
  ComplexGrid() : ComplexGrid(kFieldSize, kFieldSize) {}
  ComplexGrid(int cols, int rows)
      : rows_(std::size_t(rows)), samples_(std::size_t(cols) * std::size_t(rows)) {}
  std::complex<double>* operator[](std::size_t x) { return samples_.data() + x * rows_; }
  const std::complex<double>* operator[](std::size_t x) const {
    return samples_.data() + x * rows_;
  }

 private:
  std::size_t rows_;
  std::vector<std::complex<double>> samples_;
};

// The extent, picking factors and input indices of picking, as a reader leaves them in out; no
// map header, note or stack.
void FillExtent(const DisplayPicking& picking, LoadedField* out);

// Converts the picked samples (columns 0..ShownCols()-1, rows 0..ShownRows()-1 of z), or with the
// mean their means (summed row by row, then divided by their number), and fills *out: samples
// (resized to the grid), lastCol, lastRow, scaleX, scaleY, inputCols, inputRows, shownPeak;
// mapHeader is reset, note cleared. A NaN or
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
// pairs of the shown columns (in buffer, which holds 2 * ShownCols() doubles, or in place), and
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
