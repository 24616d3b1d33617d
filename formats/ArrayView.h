#pragma once
// Arrays of complex or real numbers as files and memory hold them: the element types Orvanel
// shows, one element decoded from its bytes, and a 2-D array in memory read where it lies.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/LoadedField.h"
#include "model/Viewport.h"
#include "platform/Status.h"

namespace orvanel {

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

// Picks and converts an array in memory like the file readers do. Refuses (naming sourceName,
// *out untouched) an empty array or a shown NaN or infinite sample. The caller vouches that every
// element of the view lies in memory it may read.
// The viewport says which samples are shown on how large a grid (a region outside the array is
// refused).
Status ReadArrayView(const ArrayView& view, const std::string& sourceName, LoadedField* out,
                     const Viewport& viewport = {});

// Row `row` (< view.rows) of an array in memory, every column of it, into out[0 .. cols - 1]. A
// NaN or infinite sample refuses it, naming sourceName: "<sourceName>: the sample at row R,
// column C is NaN" for the first one. The caller vouches for the memory as for ReadArrayView.
Status ReadArrayRow(const ArrayView& view, std::uint64_t row, std::complex<double>* out,
                    const std::string& sourceName);

}  // namespace orvanel
