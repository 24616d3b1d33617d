#include "field/MatioLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace orvanel {

namespace {

template <class Function>
bool Resolve(void* handle, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(handle, name));
  return *function != nullptr;
}

}  // namespace

const MatioLibrary* Matio(std::string* error) {
  // Loaded once for the whole run and never unloaded: the program's one library handle.
  static MatioLibrary library{};
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen(ORVANEL_MATIO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      failure = std::string("MATLAB files need ") + ORVANEL_MATIO_SONAME +
                ", which cannot be loaded" + (why ? std::string(": ") + why : std::string());
      return;
    }
    const bool all = Resolve(handle, "Mat_Open", &library.Open) &&
                     Resolve(handle, "Mat_Close", &library.Close) &&
                     Resolve(handle, "Mat_GetVersion", &library.GetVersion) &&
                     Resolve(handle, "Mat_Rewind", &library.Rewind) &&
                     Resolve(handle, "Mat_VarReadInfo", &library.VarReadInfo) &&
                     Resolve(handle, "Mat_VarReadNextInfo", &library.VarReadNextInfo) &&
                     Resolve(handle, "Mat_VarReadData", &library.VarReadData) &&
                     Resolve(handle, "Mat_VarReadDataLinear", &library.VarReadDataLinear) &&
                     Resolve(handle, "Mat_VarFree", &library.VarFree);
    if (!all) {
      failure = std::string(ORVANEL_MATIO_SONAME) + " lacks a function Orvanel needs";
      library = MatioLibrary{};
    }
  });
  if (!failure.empty()) {
    if (error) *error = failure;
    return nullptr;
  }
  return &library;
}

}  // namespace orvanel
