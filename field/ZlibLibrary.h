#pragma once
// zlib loaded when the first compressed MATLAB variable is checked (PNG saves load it with
// libspng), not at every start.

#include <zlib.h>

#include <string>

namespace orvanel {

// The functions of zlib that the MATLAB check calls, under their own names.
struct ZlibLibrary {
  decltype(&::inflateInit_) inflateInit_ = nullptr;
  decltype(&::inflate) inflate = nullptr;
  decltype(&::inflateEnd) inflateEnd = nullptr;
};

// The library, loaded once; null with *error saying why when it cannot be loaded.
const ZlibLibrary* Zlib(std::string* error);

}  // namespace orvanel
