#pragma once
// libzip loaded when the first .npz archive is read, not at every start: it brings OpenSSL's
// libcrypto with it, whose relocations would cost every start of the programs.

#include <zip.h>

#include <string>

#include "platform/libraries/SharedLibrary.h"

namespace orvanel {

// clang-format off
#define ORVANEL_ZIP_FUNCTIONS(X)                                                                   \
  X(zip_discard)                                                                                   \
  X(zip_error_fini)                                                                                \
  X(zip_error_init)                                                                                \
  X(zip_error_set)                                                                                 \
  X(zip_error_strerror) X(zip_error_to_data) X(zip_fclose) X(zip_fopen_index) X(zip_fread)         \
      X(zip_fseek) X(zip_get_num_entries) X(zip_open_from_source) X(zip_source_free)               \
          X(zip_source_function_create) X(zip_source_make_command_bitmap)                          \
              X(zip_source_seek_compute_offset) X(zip_stat_index) X(zip_stat_init) X(zip_strerror) \
                  X(zip_file_strerror)
// clang-format on

// The functions of libzip that the .npz reader calls, under their own names.
struct ZipLibrary {
  ORVANEL_ZIP_FUNCTIONS(ORVANEL_LIBRARY_POINTER)
};

// The library, loaded once, or why it cannot be loaded.
Result<const ZipLibrary*> Zip();

}  // namespace orvanel
