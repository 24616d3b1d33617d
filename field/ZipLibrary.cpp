#include "field/ZipLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace orvanel {

const ZipLibrary* Zip(std::string* error) {
  // Loaded once for the whole run and never unloaded.
  static ZipLibrary library;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen(ORVANEL_ZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      failure = std::string(".npz archives need ") + ORVANEL_ZIP_SONAME +
                ", which cannot be loaded" + (why ? std::string(": ") + why : std::string());
      return;
    }
    bool all = true;
#define ORVANEL_ZIP_RESOLVE(name)                                                \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  all = all && library.name != nullptr;
    ORVANEL_ZIP_FUNCTIONS(ORVANEL_ZIP_RESOLVE)
#undef ORVANEL_ZIP_RESOLVE
    if (!all) failure = std::string(ORVANEL_ZIP_SONAME) + " lacks a function Orvanel needs";
  });
  if (!failure.empty()) {
    if (error) *error = failure;
    return nullptr;
  }
  return &library;
}

}  // namespace orvanel
