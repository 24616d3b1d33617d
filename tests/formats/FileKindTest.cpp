// What a file is, by its first bytes: the field formats under any name, the well-known files that
// hold no field, and the maps and tables that have no signature at all and must never be taken
// for one of the others.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/FileKind.h"
#include "support/Files.h"

namespace orvanel {
namespace {

using test::Bytes;

// The values, then zeros up to size. Made at its final size at once: grown by push_back and then
// resize, g++ 12 at -O3 loses track of the buffer's size and warns of a write beyond it.
Bytes Of(std::initializer_list<int> values, std::size_t size = 0) {
  Bytes bytes(std::max(values.size(), size), 0);
  std::transform(values.begin(), values.end(), bytes.begin(),
                 [](int v) { return std::uint8_t(v); });
  return bytes;
}

Bytes Text(const std::string& text, std::size_t size = 0) {
  Bytes bytes(text.begin(), text.end());
  if (bytes.size() < size) bytes.resize(size, ' ');
  return bytes;
}

Bytes With(Bytes bytes, std::size_t at, const Bytes& part) {
  if (bytes.size() < at + part.size()) bytes.resize(at + part.size(), 0);
  std::copy(part.begin(), part.end(), bytes.begin() + std::ptrdiff_t(at));
  return bytes;
}

// A MATLAB v4 matrix header: type, rows, columns, imaginary flag, name with its NUL.
Bytes V4(std::uint32_t type, std::uint32_t rows, std::uint32_t cols, std::uint32_t imaginary,
         const std::string& name, bool bigEndian = false) {
  Bytes bytes;
  for (const std::uint32_t word : {type, rows, cols, imaginary, std::uint32_t(name.size() + 1)})
    for (int i = 0; i < 4; ++i)
      bytes.push_back(std::uint8_t(word >> (8 * (bigEndian ? 3 - i : i))));
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  return bytes;
}

// A map header of width x height.
Bytes Map(int width, int height) {
  return Of({width & 0xFF, width >> 8, height & 0xFF, height >> 8});
}

struct Signature {
  const char* name;
  Bytes head;
  std::uint64_t size;  // of the whole file; 0: the head's size
  FileKind kind;
};
void PrintTo(const Signature& s, std::ostream* os) { *os << s.name; }

const Bytes kMatlabV5 =
    With(Text("MATLAB 5.0 MAT-file, Platform: GLNXA64", 128), 124, Of({0x00, 0x01, 'I', 'M'}));
const Bytes kMatlabV73 =
    With(Text("MATLAB 7.3 MAT-file, Platform: GLNXA64", 128), 124, Of({0x00, 0x02, 'I', 'M'}));
const Bytes kHdf5 = Of({0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'}, 96);

class Sniff : public testing::TestWithParam<Signature> {};

TEST_P(Sniff, TellsTheKind) {
  const Signature& s = GetParam();
  EXPECT_EQ(SniffBytes(s.head, s.size != 0 ? s.size : s.head.size()), s.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Sniff,
    testing::Values(
        Signature{"npy", Text("\x93NUMPY\x01"), 0, FileKind::kNpy},
        Signature{"zip", Of({'P', 'K', 3, 4}, 30), 0, FileKind::kNpz},
        Signature{"emptyZip", Of({'P', 'K', 5, 6}, 22), 0, FileKind::kNpz},
        Signature{"matlabV5", kMatlabV5, 0, FileKind::kMatlab},
        Signature{"matlabV5BigEndian",
                  With(Text("MATLAB 5.0 MAT-file", 128), 124, Of({0x01, 0x00, 'M', 'I'})), 0,
                  FileKind::kMatlab},
        Signature{"matlabV73", kMatlabV73, 0, FileKind::kMatlab},
        Signature{"matlabTextOnly", Text("MATLAB 5.0 MAT-file", 40), 0, FileKind::kMatlab},
        Signature{"matlabV4", V4(0, 3, 4, 1, "beam"), 20 + 5 + 3 * 4 * 8 * 2, FileKind::kMatlab},
        Signature{"matlabV4BigEndianSingle", V4(1010, 2, 2, 0, "z", true), 20 + 2 + 16,
                  FileKind::kMatlab},
        Signature{"hdf5", kHdf5, 0, FileKind::kHdf5},
        Signature{"png", Of({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 64), 0, FileKind::kPng},
        Signature{"jpeg", Of({0xFF, 0xD8, 0xFF, 0xE0}, 64), 0, FileKind::kJpeg},
        Signature{"gif", Text("GIF89a", 64), 0, FileKind::kGif},
        Signature{"bmp", Of({'B', 'M', 0x36, 0, 3, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 40, 0, 0, 0}, 64),
                  0x30036, FileKind::kBmp},
        Signature{"tiffLittle", Of({'I', 'I', 42, 0, 8, 0, 0, 0}, 64), 0, FileKind::kTiff},
        Signature{"tiffBig", Of({'M', 'M', 0, 42, 0, 0, 0, 8}, 64), 0, FileKind::kTiff},
        Signature{"pdf", Text("%PDF-1.7\n", 64), 0, FileKind::kPdf},
        Signature{"gzip", Of({0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3}, 64), 0, FileKind::kGzip},
        // Maps and tables have no signature.
        Signature{"map", Map(20, 12), 4 + 2 * 20 * 12, FileKind::kUnknown},
        Signature{"table", Text("0.5 0.25 -1\r\n1 2 3\r\n"), 0, FileKind::kUnknown},
        Signature{"empty", {}, 0, FileKind::kUnknown},
        // A map whose width and height spell a short signature is still a map when it is exactly
        // as long as its header says: 'B' 'M' is a width of 19778, 0xFF 0xD8 one of 55551.
        Signature{"mapLikeBmp", With(Map(0x4D42, 2), 14, Of({40, 0, 0, 0})), 4 + 4 * 0x4D42,
                  FileKind::kUnknown},
        Signature{"mapLikeTiff", With(Map(0x4949, 42), 4, Of({8, 0, 0, 0})), 4 + 2 * 0x4949 * 42,
                  FileKind::kUnknown},
        Signature{"mapLikeGzip", With(Map(0x8B1F, 8), 4, Of({0, 0, 0, 0, 0, 3})),
                  4 + 2 * 0x8B1F * 8, FileKind::kUnknown},
        Signature{"mapLikeJpeg", Map(0xD8FF, 0xE0FF), 4 + 2ull * 0xD8FF * 0xE0FF,
                  FileKind::kUnknown},
        // A v4 header must be sound and its matrix inside the file.
        Signature{"v4CutShort", V4(0, 3, 4, 1, "beam"), 100, FileKind::kUnknown},
        Signature{"v4NameNotPrintable", V4(0, 1, 1, 0, "a b"), 100, FileKind::kUnknown},
        Signature{"v4OrderMismatch", V4(1000, 1, 1, 0, "x"), 100, FileKind::kUnknown},
        Signature{"v4ImaginaryFlag", V4(0, 1, 1, 2, "x"), 100, FileKind::kUnknown},
        Signature{"v4UnknownPrecision", V4(60, 1, 1, 0, "x"), 100, FileKind::kUnknown},
        // Short signatures need the rest of their header.
        Signature{"bmpWithoutInfo", Of({'B', 'M'}, 64), 0, FileKind::kUnknown},
        Signature{"tiffPointingOutside", Of({'I', 'I', 42, 0, 0, 1, 0, 0}, 64), 0,
                  FileKind::kUnknown},
        Signature{"gzipReservedFlags", Of({0x1F, 0x8B, 8, 0xE0}, 64), 0, FileKind::kUnknown}),
    [](const testing::TestParamInfo<Signature>& info) { return std::string(info.param.name); });

// HDF5 finds its superblock after a user block of 512, 1024, ... bytes as well as at the start;
// after MATLAB's 512-byte header it is a v7.3 file, after anything else a plain HDF5 file.
TEST(Sniff, HdfAfterAUserBlock) {
  for (const std::size_t at : {512u, 1024u, 4096u}) {
    Bytes plain = With(Bytes(at, 'u'), at, kHdf5);
    MemorySource source(plain);
    EXPECT_EQ(SniffSource(source), FileKind::kHdf5) << at;
  }
  const Bytes matlab = With(kMatlabV73, 512, kHdf5);
  MemorySource source(matlab);
  EXPECT_EQ(SniffSource(source), FileKind::kMatlab);
}

TEST(Sniff, RefusalsNameTheFileAndWhatItIs) {
  const auto message = [](const std::string& path, FileKind kind) {
    return RefuseUnlessAField(path, kind).Message();
  };
  EXPECT_EQ(message("/d/x.gif", FileKind::kGif), "/d/x.gif is a GIF picture, not a field");
  EXPECT_EQ(message("x.jpg", FileKind::kJpeg), "x.jpg is a JPEG picture, not a field");
  EXPECT_EQ(message("x.apm", FileKind::kPdf), "x.apm is a PDF document, not a field");
  EXPECT_EQ(message("x.npy", FileKind::kGzip), "x.npy is a gzip-compressed file, not a field");
  EXPECT_EQ(RefuseUnlessAField("/d/x.gif", FileKind::kGif).File(), "/d/x.gif");
  // Greyscale PNG and TIFF pictures are camera frames; their reader refuses colour ones.
  for (const FileKind kind : {FileKind::kUnknown, FileKind::kNpy, FileKind::kNpz, FileKind::kMatlab,
                              FileKind::kHdf5, FileKind::kPng, FileKind::kTiff})
    EXPECT_TRUE(RefuseUnlessAField("x", kind).Ok());
}

}  // namespace
}  // namespace orvanel
