/*
 * Turns a rows x cols array of real or complex samples into the display's amplitude-phase grid.
 * PickDisplay chooses which array rows and columns the grid shows. ReadArrayView decodes only
 * those picked elements from strided memory into a heap ComplexGrid. FillFromComplex then refuses
 * any non-finite sample, scales each magnitude against the largest one, quantizes the phase, and
 * stores the picking extent in the LoadedField. Every refusal goes through Refuse before anything
 * is written to *out.
 */
#include "field/ComplexField.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace orvanel {

namespace {

constexpr double kFullAmplitude = 255.0;
// Steps in a half turn, so arg * kHalfTurnSteps / pi maps arg = pi to half of kPhaseSteps.
constexpr double kHalfTurnSteps = kPhaseSteps / 2;
// Components are scaled by 2^-10 when |z| or 255 * M would leave the double range (|z| is at
// most sqrt(2) times the largest double, and 255 sqrt(2) < 2^10); a power of two keeps every
// ratio |z| / M as it was.
constexpr int kRangeShift = -10;

bool Refuse(std::string* error, const std::string& sourceName, const std::string& problem) {
  if (error) *error = sourceName + ": " + problem;
  return false;
}

template <typename T, typename Bits>
T LoadScalar(const std::uint8_t* p, bool byteSwapped) {
  // bit_cast needs equal sizes; a mismatched T and Bits pair fails to compile here instead of
  // misreading.
  static_assert(sizeof(T) == sizeof(Bits));
  Bits bits;
  // memcpy instead of a pointer cast lets p have any alignment.
  std::memcpy(&bits, p, sizeof bits);
  if (byteSwapped) {
    Bits swapped = 0;
    for (std::size_t i = 0; i < sizeof bits; ++i) {
      // Each pass moves the lowest remaining byte of bits to the low end of swapped, so 0x11223344
      // becomes 0x44332211 after four passes.
      swapped = static_cast<Bits>((swapped << 8) | (bits & 0xFF));
      bits = static_cast<Bits>(bits >> 8);
    }
    bits = swapped;
  }
  return std::bit_cast<T>(bits);
}

std::uint8_t PhaseStep(std::complex<double> z) {
  // atan2 of a signed zero pair would give +-pi; a sample of no amplitude has phase 0.
  if (z.real() == 0.0 && z.imag() == 0.0) return 0;
  const double arg = std::atan2(z.imag(), z.real());
  // C++ % keeps the dividend's sign, so arg = -pi/2 gives minus a quarter of kPhaseSteps here, and
  // the next line lifts it to three quarters.
  long long step = Round((arg * kHalfTurnSteps) / kPi) % kPhaseSteps;
  if (step < 0) step += kPhaseSteps;
  return static_cast<std::uint8_t>(step);
}

}  // namespace

DisplayPicking PickDisplay(std::uint64_t rows, std::uint64_t cols) {
  DisplayPicking p;
  // Each axis is fitted on its own, then gives the array index shown at each display position.
  p.cols = FitAxis(cols);
  p.rows = FitAxis(rows);
  p.colIndex = PickedIndices(p.cols, cols);
  p.rowIndex = PickedIndices(p.rows, rows);
  return p;
}

bool FillFromComplex(const ComplexGrid& z, const DisplayPicking& picking,
                     const std::string& sourceName, LoadedField* out, std::string* error) {
  const int shownCols = picking.ShownCols();
  const int shownRows = picking.ShownRows();
  // Row by row, so that the sample named is the first bad one in the array's own order.
  for (int y = 0; y < shownRows; ++y)
    for (int x = 0; x < shownCols; ++x) {
      // The grid is indexed [x][y], column first, even though the scan here goes row by row.
      const std::complex<double> s = z[std::size_t(x)][std::size_t(y)];
      if (std::isfinite(s.real()) && std::isfinite(s.imag())) continue;
      const bool nan = std::isnan(s.real()) || std::isnan(s.imag());
      // Returns before anything is written to *out, so a refused input leaves it unchanged.
      return Refuse(error, sourceName,
                    "the sample at row " + std::to_string(picking.rowIndex[std::size_t(y)]) +
                        ", column " + std::to_string(picking.colIndex[std::size_t(x)]) + " is " +
                        (nan ? "NaN" : "infinite"));
    }

  // One magnitude per shown sample, stored at x * shownRows + y, so the amplitude pass reuses them
  // instead of calling hypot again.
  std::vector<double> magnitude(std::size_t(shownCols) * std::size_t(shownRows));
  auto measure = [&](int shift) {
    double largest = 0.0;
    for (int x = 0; x < shownCols; ++x)
      for (int y = 0; y < shownRows; ++y) {
        const std::complex<double> s = z[std::size_t(x)][std::size_t(y)];
        const double m = shift == 0
                             ? std::hypot(s.real(), s.imag())
                             : std::hypot(std::ldexp(s.real(), shift), std::ldexp(s.imag(), shift));
        magnitude[std::size_t(x) * std::size_t(shownRows) + std::size_t(y)] = m;
        if (m > largest) largest = m;
      }
    return largest;
  };
  double largest = measure(0);
  // An infinite hypot of huge finite components also exceeds this bound, so the shifted pass
  // covers it too.
  if (largest > std::numeric_limits<double>::max() / kFullAmplitude) largest = measure(kRangeShift);

  for (int x = 0; x < shownCols; ++x)
    for (int y = 0; y < shownRows; ++y) {
      const double m = magnitude[std::size_t(x) * std::size_t(shownRows) + std::size_t(y)];
      // A largest of 0 means every shown sample is zero; otherwise the largest sample gets exactly
      // 255.
      const long long amplitude = largest == 0.0 ? 0 : Round((kFullAmplitude * m) / largest);
      out->samples[std::size_t(x)][std::size_t(y)] = ApSample{
          static_cast<std::uint8_t>(amplitude), PhaseStep(z[std::size_t(x)][std::size_t(y)])};
    }
  out->lastCol = picking.cols.last;
  out->lastRow = picking.rows.last;
  out->scaleX = picking.cols.scale;
  out->scaleY = picking.rows.scale;
  // Cleared because this input has no map header.
  out->mapHeader.reset();
  out->note.clear();
  return true;
}

std::size_t ElementBytes(ElementType type) {
  switch (type) {
    case ElementType::kF4:
      return 4;
    case ElementType::kF8:
    case ElementType::kC8:
      return 8;
    case ElementType::kC16:
      return 16;
  }
  // Reached only for a value outside the four enumerators.
  return 0;
}

const char* ElementTypeName(ElementType type) {
  switch (type) {
    case ElementType::kF4:
      return "float32";
    case ElementType::kF8:
      return "float64";
    case ElementType::kC8:
      return "complex64";
    case ElementType::kC16:
      return "complex128";
  }
  return "?";
}

std::complex<double> DecodeElement(const std::uint8_t* p, ElementType type, bool byteSwapped) {
  switch (type) {
    case ElementType::kF4:
      return {LoadScalar<float, std::uint32_t>(p, byteSwapped), 0.0};
    case ElementType::kF8:
      return {LoadScalar<double, std::uint64_t>(p, byteSwapped), 0.0};
    case ElementType::kC8:
      // Real part first at p, imaginary part 4 bytes later, each read with the same byte order.
      return {LoadScalar<float, std::uint32_t>(p, byteSwapped),
              LoadScalar<float, std::uint32_t>(p + 4, byteSwapped)};
    case ElementType::kC16:
      return {LoadScalar<double, std::uint64_t>(p, byteSwapped),
              LoadScalar<double, std::uint64_t>(p + 8, byteSwapped)};
  }
  return {};
}

bool ReadArrayView(const ArrayView& view, const std::string& sourceName, LoadedField* out,
                   std::string* error) {
  // Refused here because PickDisplay needs at least one row and one column.
  if (view.rows == 0 || view.cols == 0)
    return Refuse(error, sourceName,
                  "the array is " + std::to_string(view.rows) + " x " + std::to_string(view.cols) +
                      ", which holds no samples");
  const DisplayPicking picking = PickDisplay(view.rows, view.cols);
  auto z = std::make_unique<ComplexGrid>();
  // Unsigned products wrap like the address arithmetic itself, so negative strides work.
  const auto base = reinterpret_cast<std::uintptr_t>(view.data);
  // A stride of -8 becomes 2^64 - 8, and adding it wraps to base - 8.
  const auto rowStride = static_cast<std::uint64_t>(view.rowStride);
  const auto colStride = static_cast<std::uint64_t>(view.colStride);
  for (int x = 0; x < picking.ShownCols(); ++x)
    for (int y = 0; y < picking.ShownRows(); ++y) {
      // Only picked elements are addressed, so a huge array costs at most one read per grid cell.
      const std::uint64_t offset = picking.rowIndex[std::size_t(y)] * rowStride +
                                   picking.colIndex[std::size_t(x)] * colStride;
      const auto* p = reinterpret_cast<const std::uint8_t*>(base + std::uintptr_t(offset));
      (*z)[std::size_t(x)][std::size_t(y)] = DecodeElement(p, view.type, view.byteSwapped);
    }
  // The heap grid is freed when this returns, whatever the outcome.
  return FillFromComplex(*z, picking, sourceName, out, error);
}

}  // namespace orvanel
