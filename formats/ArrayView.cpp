/*
 * Turns a strided in-memory array of float32, float64, complex64 or complex128 elements, in native
 * or swapped byte order, into complex samples. LoadScalar reads one scalar through memcpy and an
 * optional byte reversal, and DecodeElement builds a complex value from one or two scalars.
 * ReadArrayView checks the shape and the viewport, picks the shown rows and columns, and hands an
 * ArraySource over them to ConvertPicked. ReadArrayRow instead decodes one whole row and refuses
 * it at its first NaN or infinite sample.
 */
#include "formats/ArrayView.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "model/SampleConversion.h"

namespace orvanel {

namespace {

// Reads sizeof(T) bytes at any alignment through memcpy, reverses their order when byteSwapped,
// and reinterprets the bits as T; Bits must be the unsigned integer of T's size.
template <typename T, typename Bits>
T LoadScalar(const std::uint8_t* p, bool byteSwapped) {
  static_assert(sizeof(T) == sizeof(Bits));
  Bits bits;
  std::memcpy(&bits, p, sizeof bits);
  if (byteSwapped) {
    Bits swapped = 0;
    // Each pass moves the lowest byte of bits onto the low end of swapped, so 0x11223344 becomes
    // 0x44332211.
    for (std::size_t i = 0; i < sizeof bits; ++i) {
      swapped = static_cast<Bits>((swapped << 8) | (bits & 0xFF));
      bits = static_cast<Bits>(bits >> 8);
    }
    bits = swapped;
  }
  return std::bit_cast<T>(bits);
}

}  // namespace

// A complex type holds two scalars, so complex64 is 8 bytes and complex128 is 16; a value outside
// the four enumerators gives 0.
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

// The imaginary part is the scalar right after the real one, at p + 4 or p + 8; the real types get
// an imaginary part of 0.
std::complex<double> DecodeElement(const std::uint8_t* p, ElementType type, bool byteSwapped) {
  switch (type) {
    case ElementType::kF4:
      return {LoadScalar<float, std::uint32_t>(p, byteSwapped), 0.0};
    case ElementType::kF8:
      return {LoadScalar<double, std::uint64_t>(p, byteSwapped), 0.0};
    case ElementType::kC8:
      return {LoadScalar<float, std::uint32_t>(p, byteSwapped),
              LoadScalar<float, std::uint32_t>(p + 4, byteSwapped)};
    case ElementType::kC16:
      return {LoadScalar<double, std::uint64_t>(p, byteSwapped),
              LoadScalar<double, std::uint64_t>(p + 8, byteSwapped)};
  }
  return {};
}

namespace {

// The picked samples of an array in memory, read where they lie. A row of native complex128
// elements side by side is handed out in place; any other row is decoded into the buffer.
class ArraySource final : public PickedSamples {
 public:
  // The offsets of the picked rows and columns are computed once, so each element lies at base +
  // rowOffset_[y] + colOffset_[x].
  ArraySource(const ArrayView& view, const DisplayPicking& picking)
      : view_(view),
        cols_(picking.ShownCols()),
        rowOffset_(std::size_t(picking.ShownRows())),
        colOffset_(std::size_t(picking.ShownCols())) {
    // Unsigned products wrap like the address arithmetic itself, so negative strides work.
    const auto rowStride = static_cast<std::uint64_t>(view.rowStride);
    const auto colStride = static_cast<std::uint64_t>(view.colStride);
    // For example, a rowStride of -16 becomes 2^64 - 16, and row index 2 gives 2^65 - 32, which
    // wraps to -32 once it is added to the base address.
    for (int y = 0; y < picking.ShownRows(); ++y)
      rowOffset_[std::size_t(y)] = picking.rowIndex[std::size_t(y)] * rowStride;
    for (int x = 0; x < cols_; ++x)
      colOffset_[std::size_t(x)] = picking.colIndex[std::size_t(x)] * colStride;
    // A row is handed out in place only when its picked elements are native 16-byte complex128
    // values side by side, and the data address and the row stride are multiples of
    // alignof(double).
    inPlace_ = view.type == ElementType::kC16 && !view.byteSwapped &&
               view.colStride == std::int64_t(sizeof(std::complex<double>)) &&
               picking.ContiguousCols() &&
               (reinterpret_cast<std::uintptr_t>(view.data) | rowStride) % alignof(double) == 0;
  }

  std::complex<double> At(int x, int y) const override {
    return DecodeElement(Element(x, y), view_.type, view_.byteSwapped);
  }

  const double* Row(int y, double* buffer) const override {
    // Element(0, y) is then read as re, im pairs, the same layout Decode writes; on the other
    // paths, buffer must hold 2 * ShownCols() doubles.
    if (inPlace_) return reinterpret_cast<const double*>(Element(0, y));
    switch (view_.type) {
      case ElementType::kF4:
        return DecodeRow<ElementType::kF4>(y, buffer);
      case ElementType::kF8:
        return DecodeRow<ElementType::kF8>(y, buffer);
      case ElementType::kC8:
        return DecodeRow<ElementType::kC8>(y, buffer);
      case ElementType::kC16:
        return DecodeRow<ElementType::kC16>(y, buffer);
    }
    return buffer;
  }

 private:
  // The uintptr_t sum wraps modulo 2^64, so the wrapped offsets of negative strides land before
  // the base.
  const std::uint8_t* Element(int x, int y) const {
    const auto base = reinterpret_cast<std::uintptr_t>(view_.data);
    return reinterpret_cast<const std::uint8_t*>(
        base + std::uintptr_t(rowOffset_[std::size_t(y)] + colOffset_[std::size_t(x)]));
  }

  // The element type and the byte order fixed, so that the loop holds no switch.
  template <ElementType kType, bool kSwapped>
  const double* Decode(int y, double* buffer) const {
    for (int x = 0; x < cols_; ++x) {
      const std::complex<double> s = DecodeElement(Element(x, y), kType, kSwapped);
      buffer[2 * x] = s.real();
      buffer[2 * x + 1] = s.imag();
    }
    return buffer;
  }
  template <ElementType kType>
  const double* DecodeRow(int y, double* buffer) const {
    return view_.byteSwapped ? Decode<kType, true>(y, buffer) : Decode<kType, false>(y, buffer);
  }

  const ArrayView& view_;
  int cols_;
  bool inPlace_ = false;
  std::vector<std::uint64_t> rowOffset_;
  std::vector<std::uint64_t> colOffset_;
};

}  // namespace

Status ReadArrayView(const ArrayView& view, const std::string& sourceName, LoadedField* out,
                     const Viewport& viewport) {
  // An array with no rows or no columns is refused before the viewport is checked.
  if (view.rows == 0 || view.cols == 0)
    return Refuse(sourceName, "the array is " + std::to_string(view.rows) + " x " +
                                  std::to_string(view.cols) + ", which holds no samples");
  // A non-empty string from CheckViewport is the reason for the refusal.
  if (std::string why = CheckViewport(viewport, view.rows, view.cols); !why.empty())
    return Refuse(sourceName, why);
  const DisplayPicking picking = PickDisplay(view.rows, view.cols, viewport);
  // The ArraySource temporary keeps a reference to view and lives until ConvertPicked returns.
  return ConvertPicked(ArraySource(view, picking), picking, sourceName, out);
}

namespace {

// One row of elements of one type: real or complex, of Scalar parts.
template <typename Scalar, bool kComplex>
void DecodeRow(const std::uint8_t* first, std::int64_t colStride, std::uint64_t cols,
               bool byteSwapped, std::complex<double>* out) {
  using Bits = std::conditional_t<sizeof(Scalar) == 4, std::uint32_t, std::uint64_t>;
  // out must hold cols elements; p moves by colStride, which may be negative.
  const std::uint8_t* p = first;
  if (!byteSwapped) {
    // The common layout, without the swapping test in the loop.
    for (std::uint64_t c = 0; c < cols; ++c, p += colStride) {
      Scalar parts[kComplex ? 2 : 1];
      std::memcpy(parts, p, sizeof parts);
      // The index kComplex ? 1 : 0 keeps the expression inside the one-element array of a real
      // type, whose imaginary part is 0.
      out[c] = {double(parts[0]), kComplex ? double(parts[kComplex ? 1 : 0]) : 0.0};
    }
    return;
  }
  for (std::uint64_t c = 0; c < cols; ++c, p += colStride) {
    if constexpr (kComplex)
      out[c] = {LoadScalar<Scalar, Bits>(p, byteSwapped),
                LoadScalar<Scalar, Bits>(p + sizeof(Scalar), byteSwapped)};
    else
      out[c] = {LoadScalar<Scalar, Bits>(p, byteSwapped), 0.0};
  }
}

}  // namespace

// out must hold view.cols elements; on a refusal it already holds the whole decoded row.
Status ReadArrayRow(const ArrayView& view, std::uint64_t row, std::complex<double>* out,
                    const std::string& sourceName) {
  // Unsigned products wrap like the address arithmetic itself, so negative strides work.
  const std::uint8_t* first = static_cast<const std::uint8_t*>(view.data) +
                              row * static_cast<std::uint64_t>(view.rowStride);
  switch (view.type) {
    case ElementType::kF4:
      DecodeRow<float, false>(first, view.colStride, view.cols, view.byteSwapped, out);
      break;
    case ElementType::kF8:
      DecodeRow<double, false>(first, view.colStride, view.cols, view.byteSwapped, out);
      break;
    case ElementType::kC8:
      DecodeRow<float, true>(first, view.colStride, view.cols, view.byteSwapped, out);
      break;
    case ElementType::kC16:
      DecodeRow<double, true>(first, view.colStride, view.cols, view.byteSwapped, out);
      break;
  }
  // Only the first non-finite sample is reported; a NaN in either part names it NaN, so (inf, NaN)
  // is reported as NaN.
  for (std::uint64_t c = 0; c < view.cols; ++c) {
    const std::complex<double> s = out[c];
    if (std::isfinite(s.real()) && std::isfinite(s.imag())) continue;
    const bool nan = std::isnan(s.real()) || std::isnan(s.imag());
    return Refuse(sourceName, "the sample at row " + std::to_string(row) + ", column " +
                                  std::to_string(c) + " is " + (nan ? "NaN" : "infinite"));
  }
  return {};
}

}  // namespace orvanel
