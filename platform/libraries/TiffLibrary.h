#pragma once
// libtiff loaded when the first TIFF picture is read, not at every start.

#include <tiffio.h>

#include <string>

#include "platform/libraries/SharedLibrary.h"

namespace orvanel {

// clang-format off
#define ORVANEL_TIFF_FUNCTIONS(X)                                                        \
  X(TIFFClientOpen)                                                                      \
  X(TIFFClose) X(TIFFGetField) X(TIFFGetFieldDefaulted) X(TIFFIsTiled) X(TIFFReadScanline) \
  X(TIFFReadTile) X(TIFFScanlineSize64) X(TIFFTileSize64) X(TIFFSetErrorHandler)           \
  X(TIFFSetWarningHandler) X(TIFFSetDirectory) X(TIFFNumberOfDirectories)
// clang-format on

// The functions of libtiff that the TIFF reader calls, under their own names.
struct TiffLibrary {
  ORVANEL_TIFF_FUNCTIONS(ORVANEL_LIBRARY_POINTER)
};

// The library, loaded once, or why it cannot be loaded. Its messages go to the handler of the
// TIFF reader, not to standard error.
Result<const TiffLibrary*> Tiff();

}  // namespace orvanel
