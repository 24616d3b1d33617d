#pragma once
// libspng (and zlib behind it) loaded when the first PNG is saved, not at every start.

#include <spng.h>

#include <string>

namespace orvanel {

// The functions of libspng that the PNG encoder calls, under their own names.
struct SpngLibrary {
  decltype(&::spng_ctx_new) spng_ctx_new = nullptr;
  decltype(&::spng_ctx_free) spng_ctx_free = nullptr;
  decltype(&::spng_set_option) spng_set_option = nullptr;
  decltype(&::spng_set_ihdr) spng_set_ihdr = nullptr;
  decltype(&::spng_encode_image) spng_encode_image = nullptr;
  decltype(&::spng_get_png_buffer) spng_get_png_buffer = nullptr;
  decltype(&::spng_strerror) spng_strerror = nullptr;
};

// The library, loaded once; null with *error saying why when it cannot be loaded.
const SpngLibrary* Spng(std::string* error);

}  // namespace orvanel
