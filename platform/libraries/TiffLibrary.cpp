/*
 * Loads libtiff once through the shared loader, and a failure says TIFF pictures need it.
 */
#include "platform/libraries/TiffLibrary.h"

namespace orvanel {

Result<const TiffLibrary*> Tiff() {
  return LoadSharedLibrary<TiffLibrary>(ORVANEL_TIFF_SONAME, "TIFF pictures",
                                        ORVANEL_RESOLVE_LIBRARY(ORVANEL_TIFF_FUNCTIONS));
}

}  // namespace orvanel
