#include "platform/libraries/ZlibLibrary.h"

namespace orvanel {

const ZlibLibrary* Zlib(std::string* error) {
  return LoadSharedLibrary<ZlibLibrary>(ORVANEL_ZLIB_SONAME, "compressed MATLAB variables",
                                        ORVANEL_RESOLVE_LIBRARY(ORVANEL_ZLIB_FUNCTIONS), error);
}

}  // namespace orvanel
