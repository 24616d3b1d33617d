// NumPy .npz archives read from memory: the first member that holds a field, the member named
// "field" (as the seeds call their arrays), and the list of the archive's arrays. A refused read
// must say why and name the archive; a read that succeeds must give an extent inside the grid and
// phases 0..239. The named member is also taken out of the archive whole, here, and read as a plain
// .npy: reading it in place or as a stream must give the same answer.

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/numpy/NpyFile.h"
#include "formats/numpy/NpzFile.h"
#include "fuzz/FuzzSupport.h"
#include "support/Outcome.h"

using namespace orvanel;
using namespace orvanel::fuzz;

namespace {

constexpr const char* kArchive = "fuzz.npz";
constexpr const char* kVariable = "field";
// Members larger than this are not taken out whole: their inflation would slow the fuzzing.
constexpr zip_uint64_t kLargestWholeMember = zip_uint64_t(1) << 20;

// The bytes of the member that ReadNpz reads under the name "field" (the last of that name), when
// libzip delivers all that it declares and its stream ends there with the right CRC-32; false
// otherwise.
ORVANEL_FUZZ_NO_COVERAGE bool WholeMember(const std::uint8_t* data, std::size_t size,
                                          std::vector<std::uint8_t>* bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    if (source != nullptr) zip_source_free(source);
    return false;
  }
  bool whole = false;
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  zip_int64_t last = -1;
  zip_stat_t stat;
  for (zip_int64_t i = 0; i < entries; ++i) {
    if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
      continue;
    const std::string name = stat.name;
    if (name == kVariable || name == std::string(kVariable) + ".npy") last = i;
  }
  if (last >= 0 && zip_stat_index(archive, zip_uint64_t(last), 0, &stat) == 0 &&
      stat.size <= kLargestWholeMember) {
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(last), 0);
    if (file != nullptr) {
      bytes->assign(stat.size, 0);
      std::size_t done = 0;
      while (done < bytes->size()) {
        const zip_int64_t n = zip_fread(file, bytes->data() + done, bytes->size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
      }
      std::uint8_t beyond;
      whole = done == bytes->size() && zip_fread(file, &beyond, 1) == 0;
      zip_fclose(file);
    }
  }
  zip_discard(archive);
  return whole;
}

ORVANEL_FUZZ_NO_COVERAGE bool CheckFirstUsable(const std::uint8_t* data, std::size_t size) {
  MemorySource source(data, size);
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  if (Done(ReadNpz(source, kArchive, "", loaded.get()), &error)) {
    CheckShownSamples(*loaded);
    return true;
  }
  const std::string prefix = kArchive;
  ORVANEL_FUZZ_CHECK(
      error.rfind(prefix + ": ", 0) == 0 ||
      error.rfind(prefix + " holds no field, no 2-D numeric array of at least 2 x 2 samples (",
                  0) == 0);
  ORVANEL_FUZZ_CHECK(error.size() > prefix.size() + 2);
  return false;
}

// The list of the archive's arrays agrees with the read: a read of the first field succeeds only
// when the list holds a field.
ORVANEL_FUZZ_NO_COVERAGE void CheckList(const std::uint8_t* data, std::size_t size,
                                        bool readFirst) {
  MemorySource source(data, size);
  std::vector<FieldEntry> entries;
  std::string error;
  if (!Done(ListNpz(source, kArchive, &entries), &error)) {
    ORVANEL_FUZZ_CHECK(!readFirst && error.rfind(std::string(kArchive) + ": ", 0) == 0);
    return;
  }
  bool field = false;
  for (const FieldEntry& e : entries) {
    ORVANEL_FUZZ_CHECK(ShapeFits(e));
    field = field || e.isField;
  }
  ORVANEL_FUZZ_CHECK(field || !readFirst);
}

ORVANEL_FUZZ_NO_COVERAGE void CheckNamed(const std::uint8_t* data, std::size_t size) {
  MemorySource source(data, size);
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  const bool read = Done(ReadNpz(source, kArchive, kVariable, loaded.get()), &error);
  if (read)
    CheckShownSamples(*loaded);
  else
    ORVANEL_FUZZ_CHECK(error.rfind(std::string(kArchive) + ": ", 0) == 0 &&
                       error.size() > std::strlen(kArchive) + 2);

  std::vector<std::uint8_t> member;
  if (!WholeMember(data, size, &member)) return;
  MemorySource whole(member);
  auto expected = std::make_unique<LoadedField>();
  std::string expectedError;
  const bool readWhole = Done(
      ReadNpy(whole, std::string(kArchive) + ": " + kVariable, expected.get()), &expectedError);
  ORVANEL_FUZZ_CHECK(read == readWhole);
  if (!read) {
    ORVANEL_FUZZ_CHECK(error == expectedError);
    return;
  }
  ORVANEL_FUZZ_CHECK(loaded->lastCol == expected->lastCol && loaded->lastRow == expected->lastRow);
  ORVANEL_FUZZ_CHECK(SameBytes(loaded->scaleX, expected->scaleX));
  ORVANEL_FUZZ_CHECK(SameBytes(loaded->scaleY, expected->scaleY));
  for (int x = 0; x <= loaded->lastCol; ++x)
    for (int y = 0; y <= loaded->lastRow; ++y)
      ORVANEL_FUZZ_CHECK(loaded->samples[std::size_t(x)][std::size_t(y)] ==
                         expected->samples[std::size_t(x)][std::size_t(y)]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckList(data, size, CheckFirstUsable(data, size));
  CheckNamed(data, size);
  return 0;
}
