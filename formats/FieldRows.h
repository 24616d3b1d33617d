#pragma once
// A file's field read where it lies, row by row at full precision: the rows of a NumPy .npy array
// (or of a frame of its stack) and of a stored member of an .npz archive. The other files are read
// only as the display holds them (their readers pick samples, inflate streams or run in a child
// process), and Open says so by giving no rows. A Fortran-order array is read a band of rows at a
// time (4 MiB at most), each column's piece of it in one read.

#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/ArrayView.h"
#include "formats/ByteSource.h"
#include "platform/Status.h"

namespace orvanel {

class FieldRows {
 public:
  // The rows of the field the file at path holds: variable names the array of an .npz archive
  // ("" for the first field), frame the frame of a 3-D .npy stack. A file whose field is not read
  // row by row here gives {} and leaves *rows empty; *why then says what the field is ("a
  // compressed array of an .npz archive", "a MATLAB variable"). A refusal names the file and the
  // reason.
  static Status Open(const std::string& path, const std::string& variable, std::uint64_t frame,
                     std::unique_ptr<FieldRows>* rows, std::string* why = nullptr);

  // The rows of the .npy bytes of source (of frame K of a 3-D stack, where frame is given); a
  // refusal names name.
  static Status FromNpy(std::unique_ptr<ByteSource> source, const std::string& name,
                        std::optional<std::uint64_t> frame, std::unique_ptr<FieldRows>* rows);

  std::uint64_t Rows() const { return rows_; }
  std::uint64_t Cols() const { return cols_; }
  // count samples of row from column firstCol into out[0 .. count - 1], NaN and infinite values as
  // they are. False when the file ends early; Failure() then names the file and the row.
  bool Read(std::int64_t row, std::int64_t firstCol, std::int64_t count, std::complex<double>* out);
  const Status& Failure() const { return failure_; }

 private:
  FieldRows() = default;

  std::string path_;
  std::unique_ptr<ByteSource> source_;
  ElementType type_ = ElementType::kC8;
  bool byteSwapped_ = false;
  std::uint64_t rows_ = 0;
  std::uint64_t cols_ = 0;
  // Elements from one row to the next and from one column to the next: a C-order field's rows
  // lie whole, a Fortran-order field's columns (or, in a Fortran-order stack, one element of
  // every frame after the other).
  std::uint64_t rowStride_ = 0;
  std::uint64_t colStride_ = 0;
  std::uint64_t dataOffset_ = 0;
  std::vector<std::uint8_t> buffer_;
  // The band of a Fortran-order array in buffer_: column by column, bandRows_ rows each.
  std::uint64_t bandFirstRow_ = 0;
  std::uint64_t bandFirstCol_ = 0;
  std::uint64_t bandRows_ = 0;
  std::uint64_t bandCols_ = 0;
  Status failure_;
};

}  // namespace orvanel
