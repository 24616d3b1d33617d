#pragma once
// Amplitude-phase map files (.apm): a little-endian 16-bit width and height, then 2 * w * h
// bytes of samples, row by row, each an amplitude byte and a phase byte.
//
// A map larger than the 256 x 256 display grid is resampled by nearest-sample picking, and
// only the rows and samples that the picking shows are read: an 8 GiB map loads with one row
// buffer. A refused load (unreadable file, zero size, short file) changes nothing in the store.

#include <cstdint>
#include <string>
#include <vector>

#include "field/ByteSource.h"
#include "field/FieldStore.h"
#include "field/LoadedField.h"

namespace orvanel {

constexpr std::uint64_t kMapHeaderBytes = 4;

// Reads the 4-byte header; false and *error when the source holds fewer than 4 bytes.
bool ReadMapSize(ByteSource& source, MapSize* size, std::string* error);

// Reads the samples that the display shows into *out (extent, picking factors, map header).
// On failure returns false and sets *error, prefixed with sourceName; *out is then unspecified.
bool ReadMap(ByteSource& source, const std::string& sourceName, LoadedField* out,
             std::string* error);
bool ReadMapFile(const std::string& path, LoadedField* out, std::string* error);

// The whole load from a source. On success: MapHeader, ScaleX, ScaleY, LastCol, LastRow,
// FieldMap (amplitudes outside the extent zeroed, their phases kept) and the white margins of
// MainRaster are set. On failure: returns false, *error names the problem (prefixed with
// sourceName), and the store is untouched. Does not touch MapLoaded, the caption or the timer.
bool LoadMap(FieldStore& store, ByteSource& source, const std::string& sourceName,
             std::string* error);
// The same from a path.
bool LoadMapFile(FieldStore& store, const std::string& path, std::string* error);

// Writes the visible extent of FieldMap as a map of (LastCol + 1) x (LastRow + 1) samples.
std::vector<std::uint8_t> EncodeMap(const FieldStore& store);

}  // namespace orvanel
