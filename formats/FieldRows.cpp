#include "formats/FieldRows.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <optional>

#include "formats/FieldFiles.h"
#include "formats/numpy/NpyFile.h"
#include "formats/numpy/NpzFile.h"

namespace orvanel {

Status FieldRows::Open(const std::string& path, const std::string& variable, std::uint64_t frame,
                       std::unique_ptr<FieldRows>* rows, std::string* why) {
  rows->reset();
  std::string unused;
  if (why == nullptr) why = &unused;
  const Result<Reading> reading = ReadingFor(path, UnknownContent::kTables);
  if (!reading) return reading.Failure();
  if (*reading != Reading::kNpy && *reading != Reading::kNpz) {
    switch (*reading) {
      case Reading::kMat:
        *why = "a MATLAB variable";
        break;
      case Reading::kHdf5:
        *why = "an HDF5 dataset";
        break;
      case Reading::kMap:
        *why = "an amplitude-phase map";
        break;
      case Reading::kTables:
        *why = "Re/Im tables";
        break;
      default:
        *why = "a picture";
        break;
    }
    return {};
  }
  auto opened = FileSource::Open(path);
  if (!opened) return opened.Failure();
  std::unique_ptr<ByteSource> source = std::move(*opened);
  if (*reading == Reading::kNpz) {
    std::unique_ptr<ByteSource> member;
    bool stored = false;
    if (Status found = OpenStoredNpzMember(std::move(source), path, variable, &member, &stored);
        !found)
      return found;
    if (!stored) {
      *why = "a compressed array of an .npz archive";
      return {};
    }
    source = std::move(member);
  }
  return FromNpy(std::move(source), path,
                 *reading == Reading::kNpy ? std::optional<std::uint64_t>(frame) : std::nullopt,
                 rows);
}

Status FieldRows::FromNpy(std::unique_ptr<ByteSource> source, const std::string& name,
                          std::optional<std::uint64_t> frame, std::unique_ptr<FieldRows>* rows) {
  rows->reset();
  NpyHeader header;
  if (Status read = ReadNpyHeader(*source, &header); !read) return read.About(name);
  NpyLayout layout;
  if (Status shown = CheckNpyArray(header, source->Size(), &layout, frame); !shown)
    return shown.About(name);
  auto made = std::unique_ptr<FieldRows>(new FieldRows);
  made->path_ = name;
  made->source_ = std::move(source);
  made->type_ = layout.type;
  made->byteSwapped_ = layout.byteSwapped;
  made->rowStride_ = layout.rowStride;
  made->colStride_ = layout.colStride;
  made->rows_ = layout.rows;
  made->cols_ = layout.cols;
  made->dataOffset_ = layout.dataOffset;
  *rows = std::move(made);
  return {};
}

namespace {

// A Fortran-order array is read a band of rows at a time, each column's piece of the band in one
// read: at most this many bytes a band, and at most kBandRows rows.
constexpr std::uint64_t kBandBytes = std::uint64_t(4) << 20;
constexpr std::uint64_t kBandRows = 256;

}  // namespace

bool FieldRows::Read(std::int64_t row, std::int64_t firstCol, std::int64_t count,
                     std::complex<double>* out) {
  // The header's check holds every element inside the file, so no offset below overflows.
  const std::uint64_t bytes = ElementBytes(type_);
  const std::uint64_t r = std::uint64_t(row);
  const std::uint64_t c0 = std::uint64_t(firstCol);
  const std::uint64_t n = std::uint64_t(count);
  const std::uint8_t* from = nullptr;
  std::uint64_t step = bytes;  // from one element of the row to the next
  if (colStride_ == 1) {
    // A row of a C-order array is one piece of the file.
    buffer_.resize(std::size_t(n * bytes));
    if (source_->ReadAt(dataOffset_ + (r * rowStride_ + c0) * bytes, buffer_.data(),
                        std::size_t(n * bytes)) != n * bytes) {
      failure_ = Refuse(path_, "the file ended before row " + std::to_string(r) + " of the array");
      return false;
    }
    from = buffer_.data();
  } else {
    // In Fortran order a row is one element of each column: the band of rows from this one on
    // is read column by column, and the rows after it come from the band. A column's piece of
    // the band runs from its first row to its last (in a stack, with the other frames' elements
    // between them).
    const bool inBand = bandRows_ > 0 && r >= bandFirstRow_ && r < bandFirstRow_ + bandRows_ &&
                        c0 >= bandFirstCol_ && c0 + n <= bandFirstCol_ + bandCols_;
    if (!inBand) {
      bandFirstRow_ = r;
      bandFirstCol_ = c0;
      bandCols_ = n;
      const std::uint64_t budget = std::max<std::uint64_t>(1, kBandBytes / (n * bytes));
      bandRows_ = std::min({rows_ - r, kBandRows, (budget - 1) / rowStride_ + 1});
      const std::uint64_t pieceBytes = ((bandRows_ - 1) * rowStride_ + 1) * bytes;
      buffer_.resize(std::size_t(n * pieceBytes));
      for (std::uint64_t i = 0; i < n; ++i) {
        if (source_->ReadAt(dataOffset_ + ((c0 + i) * colStride_ + r * rowStride_) * bytes,
                            buffer_.data() + i * pieceBytes,
                            std::size_t(pieceBytes)) != pieceBytes) {
          bandRows_ = 0;
          failure_ =
              Refuse(path_, "the file ended before row " + std::to_string(r) + " of the array");
          return false;
        }
      }
    }
    const std::uint64_t pieceBytes = ((bandRows_ - 1) * rowStride_ + 1) * bytes;
    step = pieceBytes;
    from = buffer_.data() + (c0 - bandFirstCol_) * pieceBytes +
           (r - bandFirstRow_) * rowStride_ * bytes;
  }
  if (type_ == ElementType::kC8 && !byteSwapped_) {
    // The common case, complex64 in this machine's order, without a call per element.
    for (std::uint64_t i = 0; i < n; ++i, from += step) {
      float parts[2];
      std::memcpy(parts, from, sizeof parts);
      out[i] = {double(parts[0]), double(parts[1])};
    }
    return true;
  }
  for (std::uint64_t i = 0; i < n; ++i, from += step)
    out[i] = DecodeElement(from, type_, byteSwapped_);
  return true;
}

}  // namespace orvanel
