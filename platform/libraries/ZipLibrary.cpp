#include "platform/libraries/ZipLibrary.h"

namespace orvanel {

const ZipLibrary* Zip(std::string* error) {
  return LoadSharedLibrary<ZipLibrary>(ORVANEL_ZIP_SONAME, ".npz archives",
                                       ORVANEL_RESOLVE_LIBRARY(ORVANEL_ZIP_FUNCTIONS), error);
}

}  // namespace orvanel
