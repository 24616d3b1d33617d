#include "formats/FileKind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "formats/matlab/MatStructure.h"

namespace orvanel {

namespace {

constexpr std::uint8_t kHdf5Signature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
// HDF5 looks for its superblock at byte 0 and after user blocks of 512, 1024, 2048, ... bytes.
constexpr std::uint64_t kFirstUserBlock = 512;
// A MATLAB v4 name is a variable name; a longer one is no v4 header.
constexpr std::uint32_t kMaxV4NameBytes = 256;
constexpr std::uint64_t kV4HeaderBytes = 20;

bool StartsWith(std::span<const std::uint8_t> head, std::string_view text) {
  return head.size() >= text.size() && std::memcmp(head.data(), text.data(), text.size()) == 0;
}

std::uint32_t Load32(const std::uint8_t* p, bool bigEndian) {
  return bigEndian ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                         (std::uint32_t(p[2]) << 8) | p[3]
                   : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                         (std::uint32_t(p[1]) << 8) | p[0];
}

// The 4-byte tail of a v5 or v7.3 header: version 0x0100 or 0x0200 and the endian mark.
bool IsMatlabHeader(std::span<const std::uint8_t> head) {
  if (head.size() < 128) return false;
  return MatVersionOfHeaderTail(head.data() + 124) != MatVersion::kV4;
}

// A MATLAB v4 file has no signature, only a first matrix header: the type number MOPT (M the
// byte order, 0 little- and 1 big-endian; O 0; P the element type 0..5; T full, text or
// sparse), rows, columns, the imaginary flag and the length of the name that follows, its NUL
// included. All of it must be sound, the name a printable word, and the matrix inside the file;
// a map's header never is (its width and height as one number exceed any type number).
bool IsMatlabV4(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  if (head.size() < kV4HeaderBytes) return false;
  for (const bool bigEndian : {false, true}) {
    const std::uint32_t type = Load32(head.data(), bigEndian);
    if (type > 1052) continue;
    const std::uint32_t m = type / 1000, o = type / 100 % 10, p = type / 10 % 10, t = type % 10;
    if (m != (bigEndian ? 1u : 0u) || o != 0 || p > 5 || t > 2) continue;
    const std::uint32_t rows = Load32(head.data() + 4, bigEndian);
    const std::uint32_t cols = Load32(head.data() + 8, bigEndian);
    const std::uint32_t imaginary = Load32(head.data() + 12, bigEndian);
    const std::uint32_t nameBytes = Load32(head.data() + 16, bigEndian);
    if (rows > 0x7FFFFFFFu || cols > 0x7FFFFFFFu || imaginary > 1 || nameBytes < 2 ||
        nameBytes > kMaxV4NameBytes || kV4HeaderBytes + nameBytes > head.size())
      return false;
    const std::uint8_t* name = head.data() + kV4HeaderBytes;
    if (name[nameBytes - 1] != 0) return false;
    for (std::uint32_t i = 0; i + 1 < nameBytes; ++i)
      if (name[i] <= 0x20 || name[i] >= 0x7F) return false;
    static constexpr std::uint64_t kElementBytes[] = {8, 4, 4, 2, 2, 1};
    const std::uint64_t data =
        std::uint64_t(rows) * cols * kElementBytes[p] * (imaginary != 0 ? 2 : 1);
    return kV4HeaderBytes + nameBytes + data <= fileSize;
  }
  return false;
}

// A map whose size is exactly what its header says is a map, whatever its first bytes look like.
bool IsExactMap(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  if (head.size() < 4) return false;
  const std::uint64_t width = head[0] | (std::uint64_t(head[1]) << 8);
  const std::uint64_t height = head[2] | (std::uint64_t(head[3]) << 8);
  return width > 0 && height > 0 && fileSize == 4 + 2 * width * height;
}

FileKind PictureOrDocument(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (head.size() >= 8 && std::memcmp(head.data(), kPng, 8) == 0) return FileKind::kPng;
  if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return FileKind::kGif;
  if (StartsWith(head, "%PDF-")) return FileKind::kPdf;
  // The signatures below are two to four bytes long; they must agree with more of the header.
  if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    return FileKind::kJpeg;
  if (head.size() >= 10 && head[0] == 0x1F && head[1] == 0x8B && head[2] == 8 &&
      (head[3] & 0xE0) == 0)
    return FileKind::kGzip;
  if (head.size() >= 18 && head[0] == 'B' && head[1] == 'M' &&
      Load32(head.data() + 6, false) == 0) {
    const std::uint32_t infoBytes = Load32(head.data() + 14, false);
    for (const std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
      if (infoBytes == known) return FileKind::kBmp;
  }
  if (head.size() >= 8) {
    const bool little =
        head[0] == 'I' && head[1] == 'I' && head[3] == 0 && (head[2] == 42 || head[2] == 43);
    const bool big =
        head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    if ((little || big) && (head[2] == 43 || head[3] == 43)) return FileKind::kTiff;  // BigTIFF
    if (little || big) {
      const std::uint32_t firstDirectory = Load32(head.data() + 4, big);
      if (firstDirectory >= 8 && firstDirectory < fileSize) return FileKind::kTiff;
    }
  }
  return FileKind::kUnknown;
}

}  // namespace

FileKind SniffBytes(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  head = head.first(std::min<std::size_t>(head.size(), kSniffBytes));
  if (StartsWith(head, "\x93NUMPY")) return FileKind::kNpy;
  if (StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x05\x06") ||
      StartsWith(head, "PK\x07\x08"))
    return FileKind::kNpz;
  if (IsMatlabHeader(head) || StartsWith(head, "MATLAB ")) return FileKind::kMatlab;
  if (head.size() >= 8 && std::memcmp(head.data(), kHdf5Signature, 8) == 0) return FileKind::kHdf5;
  const FileKind other = PictureOrDocument(head, fileSize);
  if (other != FileKind::kUnknown) return IsExactMap(head, fileSize) ? FileKind::kUnknown : other;
  if (IsMatlabV4(head, fileSize)) return FileKind::kMatlab;
  return FileKind::kUnknown;
}

FileKind SniffSource(ByteSource& source) {
  std::array<std::uint8_t, kSniffBytes> head{};
  const std::uint64_t size = source.Size();
  const std::size_t got = source.ReadAt(0, head.data(), head.size());
  const FileKind kind = SniffBytes(std::span(head.data(), got), size);
  if (kind != FileKind::kUnknown) return kind;
  for (std::uint64_t at = kFirstUserBlock; at < size && at <= size - 8; at *= 2) {
    std::uint8_t signature[8];
    if (source.ReadAt(at, signature, 8) == 8 && std::memcmp(signature, kHdf5Signature, 8) == 0)
      return FileKind::kHdf5;
  }
  return FileKind::kUnknown;
}

FileKind SniffFile(const std::string& path) {
  const Result<std::unique_ptr<FileSource>> file = FileSource::Open(path);
  return file ? SniffSource(**file) : FileKind::kUnknown;
}

bool IsFieldKind(FileKind kind) {
  return kind == FileKind::kNpy || kind == FileKind::kNpz || kind == FileKind::kMatlab ||
         kind == FileKind::kHdf5 || kind == FileKind::kPng || kind == FileKind::kTiff;
}

Status RefuseUnlessAField(const std::string& path, FileKind kind) {
  const char* what = nullptr;
  switch (kind) {
    case FileKind::kUnknown:
    case FileKind::kNpy:
    case FileKind::kNpz:
    case FileKind::kMatlab:
    case FileKind::kHdf5:
    case FileKind::kPng:  // greyscale frames; their reader refuses colour pictures
    case FileKind::kTiff:
      return {};
    case FileKind::kJpeg:
      what = "a JPEG picture";
      break;
    case FileKind::kGif:
      what = "a GIF picture";
      break;
    case FileKind::kBmp:
      what = "a BMP picture";
      break;
    case FileKind::kPdf:
      what = "a PDF document";
      break;
    case FileKind::kGzip:
      what = "a gzip-compressed file";
      break;
  }
  return Refuse(path, std::string("is ") + what + ", not a field",
                Status::Wording::kFileThenReason);
}

}  // namespace orvanel
