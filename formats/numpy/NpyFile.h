#pragma once
// NumPy .npy files (format versions 1.0, 2.0 and 3.0): the magic "\x93NUMPY", two version bytes,
// the header length (2 bytes little-endian in 1.0, 4 bytes in 2.0 and 3.0), then a Python dict
// literal {'descr': ..., 'fortran_order': ..., 'shape': (...)} padded with spaces and ended by
// '\n', then the elements.
//
// Orvanel shows 2-D arrays of float32, float64, complex64 and complex128 in C or Fortran order;
// array rows are display rows, array columns display columns. Only the samples the 256 x 256
// display shows are read, so a sparse 8 GiB array opens with a small buffer. Errors name the
// file and the reason; a refused read fills nothing that the caller should use.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ArrayView.h"
#include "formats/ByteSource.h"
#include "model/LoadedField.h"
#include "model/SampleConversion.h"
#include "model/Viewport.h"

namespace orvanel {

// What the header says, whether or not Orvanel can show the array.
struct NpyHeader {
  int majorVersion = 0;
  int minorVersion = 0;
  std::uint64_t dataOffset = 0;  // bytes before the first element
  std::string descr;             // the dtype as written: "<c8", or the text of a field list
  bool structured = false;       // descr is a list of fields
  bool fortranOrder = false;
  std::vector<std::uint64_t> shape;
};

// Parses the dict literal (the header text after the length field, padding and '\n'
// included). Strict: exactly the keys descr, fortran_order and shape, in any order, a trailing
// comma allowed. A refusal names no file.
Status ParseNpyDict(std::string_view text, NpyHeader* header);

// Reads the magic, version, length and dict from the start of the source; the header must lie
// inside the source. A refusal names no file.
Status ReadNpyHeader(ByteSource& source, NpyHeader* header);

// What the array holds, for messages: "2-D complex64 (300, 1000)", "1-D float64 (5,)".
std::string DescribeNpyArray(const NpyHeader& header);
// NumPy's name of the element type: "complex64", "int64", "structured", or the descr quoted.
std::string NpyTypeName(const NpyHeader& header);

// An array Orvanel can show: where its elements are and how to decode them.
struct NpyLayout {
  ElementType type = ElementType::kC8;
  bool byteSwapped = false;
  bool fortranOrder = false;
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  std::uint64_t dataOffset = 0;  // of the field's first element (of the frame's, in a stack)
  // Elements from one row of the field to the next, and from one column to the next.
  std::uint64_t rowStride = 0;
  std::uint64_t colStride = 0;
  std::uint64_t frames = 0;  // of a stack; 0 for a 2-D array
};

// Checks that the header describes a 2-D array of a shown type with no zero dimension whose
// elements fit in sourceSize bytes (in 64 bits, before anything is allocated). A refusal names
// no file: "the array is 3-D (2, 3, 4); Orvanel shows 2-D arrays". With a frame, a 3-D array
// (frames x rows x columns, a[k] the frame k) is a stack of fields too, and the layout that of the
// frame: in C order its samples lie together, in Fortran order a[k, r, c] at k + N r + N H c.
Status CheckNpyArray(const NpyHeader& header, std::uint64_t sourceSize, NpyLayout* layout,
                     std::optional<std::uint64_t> frame = std::nullopt);

// How the picked samples are gathered: picks of one pass over the file whose gap is at most
// mergeGap bytes are read together, up to maxRead bytes a read. A gap of 0 reads pick by pick.
// A positioned read costs about as much as copying 30 KiB more, so picks along a line are read
// together and lines far apart are not; reads of more than 256 KiB got slower again
// (bench_formats).
struct NpyReadTuning {
  std::uint64_t mergeGap = std::uint64_t(32) << 10;
  std::size_t maxRead = std::size_t(256) << 10;
};

// Reads the samples that the display shows into *out (see FillFromComplex). The source is read
// at ascending offsets only, so a forward-only stream serves as well. A refusal names
// sourceName ("x.npy: the array is 1-D (5,); ...").
// The viewport says which samples are shown on how large a grid.
Status ReadNpy(ByteSource& source, const std::string& sourceName, LoadedField* out,
               const NpyReadTuning& tuning = {}, const Viewport& viewport = {},
               std::optional<std::uint64_t> frame = {});
// A file's array, or the frame of its stack of fields.
Status ReadNpyFile(const std::string& path, LoadedField* out, const Viewport& viewport = {},
                   std::uint64_t frame = 0);

// The header of a version 1.0 file for a rows x cols array of the given descr ("<c8"), padded
// so that the elements start at a multiple of 64 bytes.
std::vector<std::uint8_t> EncodeNpyHeader(std::uint64_t rows, std::uint64_t cols,
                                          const std::string& descr, bool fortranOrder);
// The same for an array of any shape (a stack: frames, rows, columns).
std::vector<std::uint8_t> EncodeNpyHeader(const std::vector<std::uint64_t>& shape,
                                          const std::string& descr, bool fortranOrder);

}  // namespace orvanel
