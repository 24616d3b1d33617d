#pragma once
// libspng (and zlib behind it) loaded when the first PNG is saved or read, not at every start.

#include <spng.h>

#include <string>

#include "platform/libraries/SharedLibrary.h"

namespace orvanel {

// clang-format off
#define ORVANEL_SPNG_FUNCTIONS(X)                                                                  \
  X(spng_ctx_new)                                                                                  \
  X(spng_ctx_free) X(spng_set_option) X(spng_set_ihdr) X(spng_encode_image) X(spng_get_png_buffer) \
      X(spng_strerror) X(spng_set_png_stream) X(spng_set_image_limits) X(spng_set_chunk_limits)  \
      X(spng_get_ihdr) X(spng_decode_image) X(spng_decode_row)
// clang-format on

// The functions of libspng that the PNG encoder and reader call, under their own names.
struct SpngLibrary {
  ORVANEL_SPNG_FUNCTIONS(ORVANEL_LIBRARY_POINTER)
};

// The library, loaded once, or why it cannot be loaded.
Result<const SpngLibrary*> Spng();

}  // namespace orvanel
