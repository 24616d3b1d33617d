/*
 * Loads the library for .npz archives and resolves each function that ORVANEL_ZIP_FUNCTIONS lists
 * into the ZipLibrary field of that name.
 */
#include "field/ZipLibrary.h"

#include "field/SharedLibrary.h"

namespace orvanel {

const ZipLibrary* Zip(std::string* error) {
  return LoadSharedLibrary<ZipLibrary>(
      ORVANEL_ZIP_SONAME, ".npz archives",
      [](void* handle, ZipLibrary* zip) {
        bool all = true;
// ResolveFunction runs before && all, so every name is looked up even after one fails, and all
// keeps the failure.
#define ORVANEL_ZIP_RESOLVE(name) all = ResolveFunction(handle, #name, &zip->name) && all;
        ORVANEL_ZIP_FUNCTIONS(ORVANEL_ZIP_RESOLVE)
#undef ORVANEL_ZIP_RESOLVE
        return all;
      },
      error);
}

}  // namespace orvanel
