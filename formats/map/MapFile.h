#pragma once
// Amplitude-phase map files (.apm): a little-endian 16-bit width and height, then 2 * w * h
// bytes of samples, row by row, each an amplitude byte and a phase byte.
//
// A map larger than the 256 x 256 display grid is resampled by picking (model/Picking.h), and
// only the rows and samples that the picking shows are read: an 8 GiB map loads with one row
// buffer. The reader only fills a LoadedField; a refused file (unreadable, zero size, short)
// therefore changes nothing.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ByteSource.h"
#include "model/FieldStore.h"
#include "model/LoadedField.h"
#include "model/Viewport.h"

namespace orvanel {

constexpr std::uint64_t kMapHeaderBytes = 4;
constexpr std::uint64_t kMapSampleBytes = sizeof(ApSample);  // amplitude byte, phase byte

// Reads the 4-byte header; refuses a source of fewer than 4 bytes (naming no file).
Status ReadMapSize(ByteSource& source, MapSize* size);

// Reads the samples that the display shows into *out (extent, picking factors, map header).
// A refusal names sourceName; *out is then unspecified.
// The viewport says which samples are shown on how large a grid; with the mean, each display
// pixel is the complex mean of its samples, converted again like a complex array.
Status ReadMap(ByteSource& source, const std::string& sourceName, LoadedField* out,
               const Viewport& viewport = {});
Status ReadMapFile(const std::string& path, LoadedField* out, const Viewport& viewport = {});

// The map writer: the header of a width x height map, and one row of samples as its bytes.
std::array<std::uint8_t, kMapHeaderBytes> EncodeMapHeader(MapSize size);
void EncodeMapRow(const ApSample* samples, std::size_t count, std::uint8_t* out);

// The visible extent of fieldMap as a map of (lastCol + 1) x (lastRow + 1) samples.
std::vector<std::uint8_t> EncodeMap(const FieldStore& store);

}  // namespace orvanel
