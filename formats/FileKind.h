#pragma once
// What a file is, told by its first bytes rather than by its name: the field formats Orvanel
// reads (under any name; HDF5 files, and PNG and TIFF pictures as camera frames), the well-known
// files that hold no field (refused by name, rather than read as a map or a table of nonsense), and
// everything else. Every way into the program (the window's Open, a drop, the command line,
// orvanel-render, the Python module) asks here first.

#include <cstdint>
#include <span>
#include <string>

#include "formats/ByteSource.h"

namespace orvanel {

enum class FileKind {
  kUnknown,  // no known signature: the file's name decides (a map, a table, ...)
  kNpy,      // "\x93NUMPY"
  kNpz,      // a zip archive (np.savez, np.savez_compressed)
  kMatlab,   // a MATLAB v5 or v7.3 file (its 128-byte header), or a v4 file whose first matrix
             // header is sound and fits in the file
  kHdf5,     // an HDF5 file that is not a MATLAB v7.3 file
  kPng,
  kJpeg,
  kGif,
  kBmp,
  kTiff,
  kPdf,
  kGzip,
};

// How many leading bytes SniffBytes looks at (more are ignored, fewer are fine).
inline constexpr std::size_t kSniffBytes = 512;

// The kind of a file that starts with head and is fileSize bytes long. An HDF5 signature after a
// user block (at byte 512, 1024, ...) is not seen here; SniffFile looks for it.
FileKind SniffBytes(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// The kind of the file behind source (kUnknown for an empty or unreadable one).
FileKind SniffSource(ByteSource& source);

// The kind of the file at path; kUnknown when it cannot be opened (its reader then says why).
FileKind SniffFile(const std::string& path);

// True for the kinds Orvanel reads as a field.
bool IsFieldKind(FileKind kind);

// Refuses a file of a kind Orvanel does not read, naming it: "x.gif is a GIF picture, not a
// field". Done for the field kinds and kUnknown.
Status RefuseUnlessAField(const std::string& path, FileKind kind);

}  // namespace orvanel
