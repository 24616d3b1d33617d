#pragma once
// Camera frames: greyscale TIFF (libtiff) and PNG (libspng) pictures read as real fields, the
// value of each pixel its amplitude and phase 0, by the conversion of every real array (a
// negative value of a signed or floating-point TIFF has phase pi). A recorded hologram or
// intensity thus opens like any field.
//
// TIFF: 8-, 16- and 32-bit integers (unsigned or signed) and 32- or 64-bit floating point, one
// sample per pixel, black at 0; striped or tiled, any compression libtiff decodes; the first
// page or the one asked for. PNG: 8- and 16-bit greyscale, not interlaced. A colour picture (RGB, a
// palette, a grey with alpha) is refused for what it is: "x.png is a colour PNG picture (RGB), not
// a field".
//
// Only the rows the display shows are decoded and kept, a row (or a tile) at a time: a compressed
// picture is inflated up to its last shown row, an uncompressed TIFF read where the rows lie.

#include <cstdint>
#include <string>

#include "formats/ByteSource.h"
#include "model/LoadedField.h"
#include "model/Viewport.h"

namespace orvanel {

// A page of a TIFF picture (the first by default): the pages of a multi-page TIFF are a stack of
// frames. A refusal names sourceName.
// The viewport says which samples are shown on how large a grid.
Status ReadTiff(ByteSource& source, const std::string& sourceName, LoadedField* out,
                std::uint64_t page = 0, const Viewport& viewport = {});
Status ReadTiffFile(const std::string& path, LoadedField* out, std::uint64_t page = 0,
                    const Viewport& viewport = {});

// A PNG picture. A refusal names sourceName.
Status ReadPng(ByteSource& source, const std::string& sourceName, LoadedField* out,
               const Viewport& viewport = {});
Status ReadPngFile(const std::string& path, LoadedField* out, const Viewport& viewport = {});

}  // namespace orvanel
