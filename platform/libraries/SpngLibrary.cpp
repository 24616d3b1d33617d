/*
 * Loads libspng once through the shared loader, and a failure says PNG pictures need it.
 */
#include "platform/libraries/SpngLibrary.h"

namespace orvanel {

Result<const SpngLibrary*> Spng() {
  return LoadSharedLibrary<SpngLibrary>(ORVANEL_SPNG_SONAME, "PNG pictures",
                                        ORVANEL_RESOLVE_LIBRARY(ORVANEL_SPNG_FUNCTIONS));
}

}  // namespace orvanel
