#pragma once
// zlib loaded when the first compressed MATLAB variable is checked (PNG saves load it with
// libspng), not at every start.

#include <zlib.h>

#include <string>

#include "platform/libraries/SharedLibrary.h"

namespace orvanel {

#define ORVANEL_ZLIB_FUNCTIONS(X) X(inflateInit_) X(inflate) X(inflateEnd)

// The functions of zlib that the MATLAB check calls, under their own names.
struct ZlibLibrary {
  ORVANEL_ZLIB_FUNCTIONS(ORVANEL_LIBRARY_POINTER)
};

// The library, loaded once, or why it cannot be loaded.
Result<const ZlibLibrary*> Zlib();

}  // namespace orvanel
