/*
 * Loads libspng through LoadSharedLibrary and fills SpngLibrary with the seven functions the PNG
 * encoder calls.
 */
#include "export/SpngLibrary.h"

#include "field/SharedLibrary.h"

namespace orvanel {

const SpngLibrary* Spng(std::string* error) {
  return LoadSharedLibrary<SpngLibrary>(
      ORVANEL_SPNG_SONAME, "PNG pictures",
      [](void* handle, SpngLibrary* s) {
        // The && chain stops at the first name that cannot be resolved, and the lambda then
        // returns false.
        return ResolveFunction(handle, "spng_ctx_new", &s->spng_ctx_new) &&
               ResolveFunction(handle, "spng_ctx_free", &s->spng_ctx_free) &&
               ResolveFunction(handle, "spng_set_option", &s->spng_set_option) &&
               ResolveFunction(handle, "spng_set_ihdr", &s->spng_set_ihdr) &&
               ResolveFunction(handle, "spng_encode_image", &s->spng_encode_image) &&
               ResolveFunction(handle, "spng_get_png_buffer", &s->spng_get_png_buffer) &&
               ResolveFunction(handle, "spng_strerror", &s->spng_strerror);
      },
      error);
}

}  // namespace orvanel
