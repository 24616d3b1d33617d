#pragma once
// What a MATLAB v4 or v5 file must look like before matio is given it. matio trusts what it
// finds: it allocates as many bytes as a name's length says, reads as many samples as a
// matrix's size says whether or not the file holds them, counts a cell array's cells from its
// dimensions, recurses as deep as the cells nest, and leaks (or reads stale bytes) when a
// compressed variable's stream is damaged. So the file is walked here first, in 64 bits and
// with a bounded buffer: every element must lie inside its parent and the file, every count
// must fit in the bytes that hold it, and every compressed variable is inflated once, to its end.
// v7.3 files are HDF5 and are not walked here (see MatFile.cpp), only checked to be whole.

#include <cstdint>
#include <string>

#include "formats/ByteSource.h"

namespace orvanel {

enum class MatVersion { kV4, kV5, kV73 };

// The version matio takes the file for, decided as matio decides it: a file of at least 128
// bytes whose bytes 126..127 are "IM" (little-endian) or "MI" (big-endian) and whose version word
// before them is 0x0100 is v5, 0x0200 v7.3; anything else is read as v4.
MatVersion MatVersionOf(ByteSource& file);
// The version that the 4 bytes at offset 124 of a v5 or v7.3 header give (version 0x0100 or
// 0x0200 before an endian mark of IM or MI), or v4 when they are neither.
MatVersion MatVersionOfHeaderTail(const std::uint8_t tail[4]);

// Whether the file can be handed to matio; a refusal names no file. For v4 the walk ends, as
// matio's does, at the first header that is no v4 matrix; for v5 every top-level element is
// walked. Refusals: "the file is cut short: the variable at byte 128 needs 4096 bytes, the file
// holds 4000", "the variable at byte 128 is damaged: a cell array of 1000000 cells in 64 bytes".
// For a v7.3 file only the place of its HDF5 data is checked: "the file is cut short: its HDF5
// data ends at byte 3560, the file holds 3000 bytes".
Status CheckMatStructure(ByteSource& file, MatVersion version);

}  // namespace orvanel
