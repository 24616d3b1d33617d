#pragma once
// Shared objects loaded when the first file needs them, not at every start: each one loaded and
// relocated costs a start of the programs about as much as a small render. Loaded once for the
// whole run, never unloaded, and their functions called through a table of pointers.

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/Status.h"

namespace orvanel {

// A library's table lists its functions once, in an X-macro of their names:
//   #define ORVANEL_Z_FUNCTIONS(X) X(inflate) X(inflateEnd)
//   struct ZTable { ORVANEL_Z_FUNCTIONS(ORVANEL_LIBRARY_POINTER) };
// and resolves them with ORVANEL_RESOLVE_LIBRARY(ORVANEL_Z_FUNCTIONS) as LoadSharedLibrary's
// resolve. Each pointer has the type of the function in the library's header.
#define ORVANEL_LIBRARY_POINTER(name) decltype(&::name) name = nullptr;
#define ORVANEL_LIBRARY_RESOLVE_ONE(name) all = ResolveFunction(handle, #name, &table->name) && all;
#define ORVANEL_RESOLVE_LIBRARY(FUNCTIONS) \
  [](void* handle, auto* table) {          \
    bool all = true;                       \
    FUNCTIONS(ORVANEL_LIBRARY_RESOLVE_ONE) \
    return all;                            \
  }

// dlsym into *function; false when the library lacks it.
template <class Function>
bool ResolveFunction(void* handle, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(handle, name));
  return *function != nullptr;
}

// The table of soname's functions, filled by resolve(handle, table) the first time (false when
// one is missing). A failure says why when the library cannot be loaded ("<neededFor> need
// <soname>, which cannot be loaded: <reason>") or lacks a function ("<soname> lacks a function
// Orvanel needs"); the answer is the same at every later call.
template <class Table>
Result<const Table*> LoadSharedLibrary(const char* soname, const char* neededFor,
                                       bool (*resolve)(void* handle, Table* table)) {
  static Table table{};
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [&] {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      failure = std::string(neededFor) + " need " + soname + ", which cannot be loaded" +
                (why ? std::string(": ") + why : std::string());
      return;
    }
    if (!resolve(handle, &table)) {
      failure = std::string(soname) + " lacks a function Orvanel needs";
      table = Table{};
    }
  });
  if (!failure.empty()) return Refuse(failure);
  return &table;
}

}  // namespace orvanel
