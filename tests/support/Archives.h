#pragma once
// .npz archives for the tests, put together in memory with libzip (which a test program links
// itself; the core only loads it when it reads an archive).

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

#include "support/Files.h"

namespace orvanel::test {

struct ZipMember {
  std::string name;
  Bytes bytes;
  bool deflate;
};

// The archive's bytes.
inline Bytes Zip(const std::vector<ZipMember>& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  if (archive == nullptr) return {};
  zip_source_keep(buffer);
  for (const ZipMember& m : members) {
    zip_source_t* data = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, m.name.c_str(), data, ZIP_FL_OVERWRITE);
    EXPECT_GE(index, 0);
    // The fastest level: the members' patterns make the thorough levels slow.
    zip_set_file_compression(archive, zip_uint64_t(index),
                             m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
  }
  EXPECT_EQ(zip_close(archive), 0);
  Bytes out;
  zip_stat_t st;
  if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
    out.resize(st.size);
    EXPECT_EQ(zip_source_read(buffer, out.data(), out.size()), zip_int64_t(out.size()));
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

}  // namespace orvanel::test
