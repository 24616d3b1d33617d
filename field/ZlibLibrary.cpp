/*
 * Loads zlib and resolves the three inflate functions into a ZlibLibrary under their own names.
 */
#include "field/ZlibLibrary.h"

#include "field/SharedLibrary.h"

namespace orvanel {

const ZlibLibrary* Zlib(std::string* error) {
  return LoadSharedLibrary<ZlibLibrary>(
      ORVANEL_ZLIB_SONAME, "compressed MATLAB variables",
      [](void* handle, ZlibLibrary* z) {
        // The && chain stops at the first missing name, leaving the rest unresolved, and the
        // lambda returns false.
        return ResolveFunction(handle, "inflateInit_", &z->inflateInit_) &&
               ResolveFunction(handle, "inflate", &z->inflate) &&
               ResolveFunction(handle, "inflateEnd", &z->inflateEnd);
      },
      error);
}

}  // namespace orvanel
