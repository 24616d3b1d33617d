#include "platform/libraries/SpngLibrary.h"

namespace orvanel {

const SpngLibrary* Spng(std::string* error) {
  return LoadSharedLibrary<SpngLibrary>(ORVANEL_SPNG_SONAME, "PNG pictures",
                                        ORVANEL_RESOLVE_LIBRARY(ORVANEL_SPNG_FUNCTIONS), error);
}

}  // namespace orvanel
