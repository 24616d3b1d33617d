// Re/Im tables: the input up to its first 0xFF byte is the real-part table, the rest the
// imaginary-part table; without a 0xFF byte the imaginary-part table is missing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "formats/tables/ReImImport.h"
#include "fuzz/FuzzSupport.h"
#include "support/Outcome.h"

using namespace orvanel;
using namespace orvanel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint8_t kSplit = 0xFF;
  const auto* split = static_cast<const std::uint8_t*>(std::memchr(data, kSplit, size));
  const std::size_t realSize = split ? std::size_t(split - data) : size;
  MemorySource real(data, realSize);
  std::unique_ptr<MemorySource> imaginary;
  if (split) imaginary = std::make_unique<MemorySource>(split + 1, size - realSize - 1);

  const FuzzScene& before = EarlierScene();
  static const std::unique_ptr<LoadedField> loaded = std::make_unique<LoadedField>();
  std::string error;
  if (!Done(ReadReIm(&real, imaginary.get(), loaded.get()), &error)) {
    ORVANEL_FUZZ_CHECK(error == "Invalid floating point operation" ||
                       error == "Floating point overflow");
    return 0;
  }
  // The import leaves the map bookkeeping alone and blanks everything outside its extent.
  ORVANEL_FUZZ_CHECK(!loaded->mapHeader);
  // The tables write nothing beyond the extent, and nothing of the previous input is left there.
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      if (x > loaded->lastCol || y > loaded->lastRow)
        ORVANEL_FUZZ_CHECK(loaded->samples[x][y] == ApSample{});
  ORVANEL_FUZZ_CHECK(imaginary || loaded->note.find("Missing or unreadable") != std::string::npos);
  const FuzzScene& after = CommitAndCheck(*loaded);
  ORVANEL_FUZZ_CHECK(after.store.mapHeader == before.store.mapHeader);
  ORVANEL_FUZZ_CHECK(SameBytes(after.store.scaleX, before.store.scaleX));
  ORVANEL_FUZZ_CHECK(SameBytes(after.store.scaleY, before.store.scaleY));
  return 0;
}
