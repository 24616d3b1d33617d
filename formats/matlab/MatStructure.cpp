#include "formats/matlab/MatStructure.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "formats/hdf5/Hdf5File.h"
#include "platform/libraries/ZlibLibrary.h"

namespace orvanel {

namespace {

constexpr std::uint64_t kV5HeaderBytes = 128;
// Deeper nesting and more dimensions than any real file has; matio recurses once per level.
constexpr int kMaxDepth = 64;
constexpr std::uint64_t kMaxRank = 64;
// Bytes that may follow a compressed variable's matrix inside its stream: at most its padding.
constexpr std::uint64_t kMaxTrailingInflated = 7;
constexpr std::size_t kInflateChunk = std::size_t(64) << 10;

// v5 data types and array classes.
enum : std::uint32_t {
  kMiInt8 = 1,
  kMiInt32 = 5,
  kMiUint32 = 6,
  kMiMatrix = 14,
  kMiCompressed = 15,
};
enum : std::uint32_t {
  kClassCell = 1,
  kClassStruct = 2,
  kClassObject = 3,
  kClassSparse = 5,
  kClassFunction = 16,
  kClassOpaque = 17,
};
constexpr std::uint32_t kComplexFlag = 0x800;

std::uint32_t Load32(const std::uint8_t* p, bool bigEndian) {
  return bigEndian ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                         (std::uint32_t(p[2]) << 8) | p[3]
                   : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                         (std::uint32_t(p[1]) << 8) | p[0];
}

std::uint64_t Padded(std::uint64_t bytes) { return (bytes + 7) / 8 * 8; }

// Bytes of one element of a v5 data type; 0 for a type of varying width (UTF-8, UTF-16) and for
// a number that is no data type.
std::uint64_t DataTypeBytes(std::uint32_t type) {
  switch (type) {
    case 1:  // int8
    case 2:  // uint8
      return 1;
    case 3:  // int16
    case 4:  // uint16
      return 2;
    case 5:   // int32
    case 6:   // uint32
    case 7:   // single
    case 18:  // UTF-32
      return 4;
    case 9:   // double
    case 12:  // int64
    case 13:  // uint64
      return 8;
    default:
      return 0;
  }
}

bool IsDataType(std::uint32_t type) { return DataTypeBytes(type) != 0 || type == 16 || type == 17; }

std::string CutShort(std::uint64_t at, std::uint64_t needed, std::uint64_t size) {
  return "the file is cut short: the variable at byte " + std::to_string(at) + " needs " +
         std::to_string(needed) + " bytes, the file holds " + std::to_string(size);
}

// The bytes of one variable, read forward from position 0.
class Stream {
 public:
  virtual ~Stream() = default;
  // Exactly count bytes into dest; false when the bytes end or fail first.
  virtual bool Read(std::uint8_t* dest, std::size_t count) = 0;
  virtual bool Skip(std::uint64_t count) = 0;
  // Why the last Read or Skip failed when the data itself is at fault, else empty.
  virtual std::string Failure() const { return {}; }
  std::uint64_t Position() const { return pos_; }

 protected:
  std::uint64_t pos_ = 0;
};

// Bytes [start, end) of the file, read in place.
class FileStream final : public Stream {
 public:
  FileStream(ByteSource& file, std::uint64_t start, std::uint64_t end)
      : file_(file), start_(start), length_(end - start) {}
  bool Read(std::uint8_t* dest, std::size_t count) override {
    if (count > length_ - pos_ || file_.ReadAt(start_ + pos_, dest, count) != count) return false;
    pos_ += count;
    return true;
  }
  bool Skip(std::uint64_t count) override {
    if (count > length_ - pos_) return false;
    pos_ += count;
    return true;
  }

 private:
  ByteSource& file_;
  std::uint64_t start_;
  std::uint64_t length_;
};

// The inflated bytes of a zlib stream held in bytes [start, start + length) of the file.
class InflateStream final : public Stream {
 public:
  InflateStream(ByteSource& file, std::uint64_t start, std::uint64_t length)
      : file_(file), next_(start), left_(length), input_(kInflateChunk) {
    const Result<const ZlibLibrary*> zlib = Zlib();
    if (!zlib) {
      failure_ = zlib.Failure().Reason();
      return;
    }
    zlib_ = *zlib;
    ready_ = zlib_->inflateInit_(&z_, ZLIB_VERSION, static_cast<int>(sizeof z_)) == Z_OK;
    if (!ready_) failure_ = "zlib cannot start inflating";
  }
  ~InflateStream() override {
    if (ready_) zlib_->inflateEnd(&z_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  bool Read(std::uint8_t* dest, std::size_t count) override {
    if (!Inflate(dest, count)) return false;
    pos_ += count;
    return true;
  }
  bool Skip(std::uint64_t count) override {
    std::vector<std::uint8_t>& scratch = Scratch();
    while (count > 0) {
      const std::size_t step =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
      if (!Read(scratch.data(), step)) return false;
      count -= step;
    }
    return true;
  }
  std::string Failure() const override { return failure_; }

  // Inflates what is left up to the end of the stream: true when it ends there after at most
  // kMaxTrailingInflated more bytes. The compressed bytes may go on after it (matio skips them).
  bool Finish() {
    std::vector<std::uint8_t>& scratch = Scratch();
    std::uint64_t extra = 0;
    while (!ended_) {
      z_.next_out = scratch.data();
      z_.avail_out = static_cast<uInt>(scratch.size());
      if (!Step()) return false;
      extra += scratch.size() - z_.avail_out;
      if (extra > kMaxTrailingInflated) {
        failure_ = "its compressed data goes on after the matrix";
        return false;
      }
    }
    return true;
  }

 private:
  std::vector<std::uint8_t>& Scratch() {
    scratch_.resize(kInflateChunk);
    return scratch_;
  }

  bool Inflate(std::uint8_t* dest, std::size_t count) {
    z_.next_out = dest;
    z_.avail_out = static_cast<uInt>(count);
    while (z_.avail_out > 0) {
      if (ended_) {
        failure_ = "its compressed data ends before the matrix does";
        return false;
      }
      if (!Step()) return false;
    }
    return true;
  }

  // One call of inflate, with input refilled first when it has run out; inflate may still have
  // output in hand when it has taken all the input.
  bool Step() {
    if (!ready_) return false;
    if (z_.avail_in == 0 && left_ > 0) {
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(left_, input_.size()));
      if (file_.ReadAt(next_, input_.data(), take) != take) {
        failure_ = "reading the file stopped early";
        return false;
      }
      next_ += take;
      left_ -= take;
      z_.next_in = input_.data();
      z_.avail_in = static_cast<uInt>(take);
    }
    const int result = zlib_->inflate(&z_, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ended_ = true;
      return true;
    }
    if (result == Z_OK) return true;
    if (result == Z_BUF_ERROR && z_.avail_in == 0 && left_ == 0) {
      failure_ = "its compressed data is cut short";
      return false;
    }
    failure_ = std::string("its compressed data is damaged (") +
               (z_.msg != nullptr ? z_.msg : "zlib error " + std::to_string(result)) + ")";
    return false;
  }

  ByteSource& file_;
  std::uint64_t next_;
  std::uint64_t left_;
  std::vector<std::uint8_t> input_;
  std::vector<std::uint8_t> scratch_;
  const ZlibLibrary* zlib_ = nullptr;
  z_stream z_{};
  bool ready_ = false;
  bool ended_ = false;
  std::string failure_;
};

// The walk of one v5 matrix and everything nested in it. Ends are stream positions; every
// element is checked to lie inside the matrix that holds it before anything of it is read.
class MatrixWalk {
 public:
  MatrixWalk(Stream& stream, bool bigEndian) : stream_(stream), bigEndian_(bigEndian) {}

  // The contents of a miMATRIX element whose tag has been read, up to end.
  bool Matrix(std::uint64_t end, int depth) {
    if (depth > kMaxDepth)
      return Fail("its cells or fields nest deeper than " + std::to_string(kMaxDepth) + " levels");
    // matio steps from a matrix to the next by its length alone, where this walk would step over
    // padding: the two agree only on lengths that need none.
    if ((end - stream_.Position()) % 8 != 0)
      return Fail("a matrix of " + std::to_string(end - stream_.Position()) +
                  " bytes is not padded to a multiple of 8");
    if (stream_.Position() == end) return true;  // an empty matrix: a cell left empty

    Tag flags;
    std::uint8_t words[8];
    if (!ReadTag(end, &flags)) return false;
    if (flags.small || flags.type != kMiUint32 || flags.bytes != 8)
      return Fail("a matrix does not start with its array flags");
    if (!Read(words, 8)) return false;
    const std::uint32_t flagWord = Load32(words, bigEndian_);
    const std::uint32_t arrayClass = flagWord & 0xff;
    // An opaque object (a class instance of newer MATLAB) has no dimensions of its own.
    if (arrayClass == kClassOpaque) return Elements(end, depth);
    if (arrayClass < kClassCell || arrayClass > kClassFunction)
      return Fail("a matrix is of the unknown class " + std::to_string(arrayClass));

    Tag dims;
    if (!ReadTag(end, &dims)) return false;
    if (dims.small || dims.type != kMiInt32 || dims.bytes % 4 != 0 || dims.bytes < 8 ||
        dims.bytes > 4 * kMaxRank)
      return Fail("a matrix has no valid dimensions");
    std::uint8_t dimBytes[4 * kMaxRank];
    if (!Read(dimBytes, dims.bytes) || !SkipPadding(dims, end)) return false;
    std::uint64_t count = 1;
    for (std::uint32_t i = 0; i < dims.bytes; i += 4) {
      const std::uint32_t dim = Load32(dimBytes + i, bigEndian_);
      if (dim > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        return Fail("a matrix has a negative dimension");
      if (__builtin_mul_overflow(count, std::uint64_t(dim), &count))
        return Fail("a matrix has more elements than 64 bits count");
    }

    Tag name;
    if (!ReadTag(end, &name) || !SkipData(name, end)) return false;
    if (name.type != kMiInt8) return Fail("a matrix has no valid name");

    switch (arrayClass) {
      case kClassCell:
        if (!Children(count, end, depth, "a cell array of " + std::to_string(count) + " cells"))
          return false;
        break;
      case kClassStruct:
      case kClassObject:
        if (!Fields(arrayClass == kClassObject, count, end, depth)) return false;
        break;
      case kClassSparse:
      case kClassFunction:
        break;
      default:  // char and the numeric classes
        if (!Part(count, end)) return false;
        if ((flagWord & kComplexFlag) != 0 && !Part(count, end)) return false;
        break;
    }
    return Elements(end, depth);
  }

  const std::string& Problem() const { return problem_; }

  bool Fail(const std::string& why) {
    if (problem_.empty()) problem_ = why;
    return false;
  }

 private:
  struct Tag {
    std::uint32_t type = 0;
    std::uint32_t bytes = 0;
    bool small = false;         // type, length and up to 4 bytes of data in 8 bytes
    std::uint8_t data[4] = {};  // a small element's data
  };

  bool Read(std::uint8_t* dest, std::size_t count) {
    if (stream_.Read(dest, count)) return true;
    const std::string failure = stream_.Failure();
    return Fail(failure.empty() ? "an element runs past the end of the file" : failure);
  }
  bool Skip(std::uint64_t count) {
    if (stream_.Skip(count)) return true;
    const std::string failure = stream_.Failure();
    return Fail(failure.empty() ? "an element runs past the end of the file" : failure);
  }

  // The tag of an element that lies inside end; the stream is then at the element's data, or
  // after the whole element when it is small.
  bool ReadTag(std::uint64_t end, Tag* tag) {
    std::uint8_t raw[8];
    if (end - stream_.Position() < 8) return Fail("an element runs past the end of its matrix");
    if (!Read(raw, 8)) return false;
    const std::uint32_t first = Load32(raw, bigEndian_);
    if ((first >> 16) != 0) {
      tag->small = true;
      std::copy(raw + 4, raw + 8, tag->data);
      tag->type = first & 0xffff;
      tag->bytes = first >> 16;
      if (tag->bytes > 4)
        return Fail("a small element claims " + std::to_string(tag->bytes) + " bytes");
      return true;
    }
    tag->small = false;
    tag->type = first;
    tag->bytes = Load32(raw + 4, bigEndian_);
    if (tag->bytes > end - stream_.Position())
      return Fail("an element of " + std::to_string(tag->bytes) +
                  " bytes runs past the end of its matrix");
    return true;
  }

  // Padding after data ends at a multiple of 8 bytes, or with the matrix.
  bool SkipPadding(const Tag& tag, std::uint64_t end) {
    if (tag.small) return true;
    const std::uint64_t pad = Padded(tag.bytes) - tag.bytes;
    return Skip(std::min(pad, end - stream_.Position()));
  }
  bool SkipData(const Tag& tag, std::uint64_t end) {
    if (tag.small) return true;
    return Skip(tag.bytes) && SkipPadding(tag, end);
  }

  // The real or imaginary part of a char or numeric matrix of count elements.
  bool Part(std::uint64_t count, std::uint64_t end) {
    // An empty matrix may end without its data.
    if (stream_.Position() == end && count == 0) return true;
    Tag data;
    if (!ReadTag(end, &data) || !SkipData(data, end)) return false;
    if (!IsDataType(data.type))
      return Fail("a matrix's data is of the unknown type " + std::to_string(data.type));
    const std::uint64_t each = DataTypeBytes(data.type);
    if (each != 0 && count > data.bytes / each)
      return Fail("a matrix of " + std::to_string(count) + " elements holds " +
                  std::to_string(data.bytes / each));
    return true;
  }

  // count nested matrices, each in a miMATRIX element of its own; what names them for a refusal.
  bool Children(std::uint64_t count, std::uint64_t end, int depth, const std::string& what) {
    const std::uint64_t room = (end - stream_.Position()) / 8;
    if (count > room)
      return Fail(what + " in " + std::to_string(end - stream_.Position()) + " bytes");
    for (std::uint64_t i = 0; i < count; ++i) {
      Tag child;
      if (!ReadTag(end, &child)) return false;
      if (child.small || child.type != kMiMatrix) return Fail("a cell or field is no matrix");
      if (!Matrix(stream_.Position() + child.bytes, depth + 1) || !SkipPadding(child, end))
        return false;
    }
    return true;
  }

  // A struct's or object's field names and its fields, one matrix per field and element.
  bool Fields(bool object, std::uint64_t count, std::uint64_t end, int depth) {
    Tag className;
    if (object && (!ReadTag(end, &className) || !SkipData(className, end))) return false;
    if (object && className.type != kMiInt8) return Fail("an object has no valid class name");
    Tag length;
    std::uint8_t value[4];
    if (!ReadTag(end, &length)) return false;
    if (length.type != kMiInt32 || length.bytes != 4)
      return Fail("a struct has no valid length of its field names");
    if (length.small)
      std::copy(std::begin(length.data), std::end(length.data), value);
    else if (!Read(value, 4) || !SkipPadding(length, end))
      return false;
    const std::uint64_t nameLength = Load32(value, bigEndian_);
    Tag names;
    if (!ReadTag(end, &names) || !SkipData(names, end)) return false;
    if (names.type != kMiInt8) return Fail("a struct has no valid field names");
    if (nameLength == 0 ? names.bytes != 0 : names.bytes % nameLength != 0)
      return Fail("a struct's field names do not fill their element");
    const std::uint64_t fields = nameLength == 0 ? 0 : names.bytes / nameLength;
    std::uint64_t children = 0;
    if (__builtin_mul_overflow(fields, count, &children))
      return Fail("a struct has more fields than 64 bits count");
    return Children(children, end, depth,
                    "a struct array of " + std::to_string(count) + " elements with " +
                        std::to_string(fields) + " fields");
  }

  // Whatever follows up to the end of the matrix: whole elements, nested matrices walked.
  bool Elements(std::uint64_t end, int depth) {
    while (stream_.Position() < end) {
      // Stray bytes shorter than a tag: matio goes by the matrix's length and never reads them.
      if (end - stream_.Position() < 8) return Skip(end - stream_.Position());
      Tag element;
      if (!ReadTag(end, &element)) return false;
      if (!element.small && element.type == kMiMatrix) {
        if (!Matrix(stream_.Position() + element.bytes, depth + 1) || !SkipPadding(element, end))
          return false;
      } else if (!SkipData(element, end)) {
        return false;
      }
    }
    return true;
  }

  Stream& stream_;
  bool bigEndian_;
  std::string problem_;
};

std::string V5Problem(ByteSource& file) {
  const std::uint64_t size = file.Size();
  std::uint8_t head[8];
  if (file.ReadAt(126, head, 2) != 2) return "the file is cut short in its header";
  const bool bigEndian = head[0] == 'M' && head[1] == 'I';
  for (std::uint64_t at = kV5HeaderBytes; at < size;) {
    if (size - at < 8) return CutShort(at, 8, size - at);
    if (file.ReadAt(at, head, 8) != 8) return "reading the file stopped early";
    const std::uint32_t type = Load32(head, bigEndian);
    // A small element packs its type and length into one word and its data into the next.
    if ((type >> 16) != 0) {
      at += 8;
      continue;
    }
    const std::uint64_t length = Load32(head + 4, bigEndian);
    const std::uint64_t bytes = type == kMiCompressed ? 8 + length : 8 + Padded(length);
    if (bytes > size - at) return CutShort(at, bytes, size - at);
    const std::string damaged = "the variable at byte " + std::to_string(at) + " is damaged: ";
    if (type == kMiMatrix) {
      FileStream stream(file, at + 8, at + 8 + length);
      MatrixWalk walk(stream, bigEndian);
      if (!walk.Matrix(length, 0)) return damaged + walk.Problem();
    } else if (type == kMiCompressed) {
      InflateStream stream(file, at + 8, length);
      MatrixWalk walk(stream, bigEndian);
      std::uint8_t tag[8];
      if (!stream.Read(tag, 8)) {
        const std::string failure = stream.Failure();
        return damaged + (failure.empty() ? "its compressed data holds no matrix" : failure);
      }
      if (Load32(tag, bigEndian) != kMiMatrix)
        return damaged + "its compressed data holds no matrix";
      if (!walk.Matrix(8 + std::uint64_t(Load32(tag + 4, bigEndian)), 0))
        return damaged + walk.Problem();
      if (!stream.Finish()) return damaged + stream.Failure();
    }
    at += bytes;
  }
  return {};
}

std::string V4Problem(ByteSource& file) {
  const std::uint64_t size = file.Size();
  std::uint8_t head[20];
  for (std::uint64_t at = 0; at < size;) {
    if (size - at < 20) return CutShort(at, 20, size - at);
    if (file.ReadAt(at, head, 20) != 20) return "reading the file stopped early";
    // The type word MOPT, read and if need be byte-swapped as matio does: M is the byte order
    // of everything else (0 little-endian, 1 big-endian), O is 0, P the precision, T the kind
    // (matrix, text, sparse). At a word matio does not take, its reading ends; so does the walk.
    auto type = static_cast<std::int32_t>(Load32(head, false));
    if (type < 0 || type > 4052) type = static_cast<std::int32_t>(Load32(head, true));
    if (type < 0 || type > 4052) return {};
    const int m = type / 1000, o = type / 100 % 10, p = type / 10 % 10, t = type % 10;
    static constexpr std::uint64_t kBytesOfPrecision[] = {8, 4, 4, 2, 2, 1};
    if (m > 1 || o != 0 || p >= int(std::size(kBytesOfPrecision)) || t > 2) return {};
    const bool bigEndian = m == 1;
    const auto rows = static_cast<std::int32_t>(Load32(head + 4, bigEndian));
    const auto cols = static_cast<std::int32_t>(Load32(head + 8, bigEndian));
    const bool complex = Load32(head + 12, bigEndian) != 0;
    const auto nameBytes = static_cast<std::int32_t>(Load32(head + 16, bigEndian));
    if ((t == 1 && complex) || nameBytes < 1) return {};
    if (rows < 0 || cols < 0)
      return "the variable at byte " + std::to_string(at) + " has a negative size (" +
             std::to_string(rows) + " x " + std::to_string(cols) + ")";
    if (std::uint64_t(nameBytes) > size - at - 20)
      return CutShort(at, 20 + std::uint64_t(nameBytes), size - at);
    // rows * cols fits in 64 bits; the bytes of the samples may not.
    const std::uint64_t parts = complex ? 2 : 1;
    const std::uint64_t sampleBytes = kBytesOfPrecision[p];
    const std::uint64_t samples = std::uint64_t(rows) * std::uint64_t(cols);
    if (samples > (size - at) / sampleBytes / parts)
      return "the file is cut short: the variable at byte " + std::to_string(at) + " needs " +
             std::to_string(rows) + " x " + std::to_string(cols) + " samples, the file holds " +
             std::to_string(size - at) + " bytes";
    const std::uint64_t bytes = 20 + std::uint64_t(nameBytes) + samples * parts * sampleBytes;
    if (bytes > size - at) return CutShort(at, bytes, size - at);
    at += bytes;
  }
  return {};
}

}  // namespace

MatVersion MatVersionOf(ByteSource& file) {
  std::uint8_t tail[4];
  if (file.Size() < kV5HeaderBytes || file.ReadAt(124, tail, 4) != 4) return MatVersion::kV4;
  return MatVersionOfHeaderTail(tail);
}

MatVersion MatVersionOfHeaderTail(const std::uint8_t tail[4]) {
  std::uint32_t version;
  if (tail[2] == 'I' && tail[3] == 'M')
    version = tail[0] | (std::uint32_t(tail[1]) << 8);
  else if (tail[2] == 'M' && tail[3] == 'I')
    version = (std::uint32_t(tail[0]) << 8) | tail[1];
  else
    return MatVersion::kV4;
  if (version == 0x0100) return MatVersion::kV5;
  if (version == 0x0200) return MatVersion::kV73;
  return MatVersion::kV4;
}

Status CheckMatStructure(ByteSource& file, MatVersion version) {
  std::string problem;
  switch (version) {
    case MatVersion::kV4:
      problem = V4Problem(file);
      break;
    case MatVersion::kV5:
      problem = V5Problem(file);
      break;
    case MatVersion::kV73:
      // HDF5 after MATLAB's header, at byte 512 or after a larger user block. HDF5 itself is not
      // walked here; only a file cut short is told before HDF5 gives up on it without saying why.
      problem = Hdf5CutShort(file, 512, "the file is cut short: no HDF5 data follows its header");
      break;
  }
  if (problem.empty()) return {};
  return Refuse(std::move(problem));
}

}  // namespace orvanel
