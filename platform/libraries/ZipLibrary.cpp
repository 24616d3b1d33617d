/*
 * Loads libzip once through the shared loader, and a failure says .npz archives need it.
 */
#include "platform/libraries/ZipLibrary.h"

namespace orvanel {

Result<const ZipLibrary*> Zip() {
  return LoadSharedLibrary<ZipLibrary>(ORVANEL_ZIP_SONAME, ".npz archives",
                                       ORVANEL_RESOLVE_LIBRARY(ORVANEL_ZIP_FUNCTIONS));
}

}  // namespace orvanel
