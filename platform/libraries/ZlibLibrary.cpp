/*
 * Loads zlib once through the shared loader, and a failure says compressed MATLAB variables need
 * it.
 */
#include "platform/libraries/ZlibLibrary.h"

namespace orvanel {

Result<const ZlibLibrary*> Zlib() {
  return LoadSharedLibrary<ZlibLibrary>(ORVANEL_ZLIB_SONAME, "compressed MATLAB variables",
                                        ORVANEL_RESOLVE_LIBRARY(ORVANEL_ZLIB_FUNCTIONS));
}

}  // namespace orvanel
