// Re/Im tables: the input up to its first 0xFF byte is the real-part table, the rest the
// imaginary-part table; without a 0xFF byte the imaginary-part table is missing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "field/ReImImport.h"
#include "fuzz/FuzzSupport.h"

using namespace orvanel;
using namespace orvanel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint8_t kSplit = 0xFF;
  const auto* split = static_cast<const std::uint8_t*>(std::memchr(data, kSplit, size));
  const std::size_t realSize = split ? std::size_t(split - data) : size;
  MemorySource real(data, realSize);
  std::unique_ptr<MemorySource> imaginary;
  if (split) imaginary = std::make_unique<MemorySource>(split + 1, size - realSize - 1);

  const FieldStore& before = EarlierStore();
  static const std::unique_ptr<FieldStore> store = std::make_unique<FieldStore>();
  *store = before;
  std::string error;
  if (!ImportReIm(*store, &real, imaginary.get(), &error)) {
    ORVANEL_FUZZ_CHECK(error == "Invalid floating point operation" ||
                       error == "Floating point overflow");
    ORVANEL_FUZZ_CHECK(Unchanged(*store, before));
    return 0;
  }
  // The import leaves the map bookkeeping alone and blanks everything outside its extent.
  ORVANEL_FUZZ_CHECK(store->MapHeader == before.MapHeader);
  ORVANEL_FUZZ_CHECK(SameBytes(store->ScaleX, before.ScaleX));
  ORVANEL_FUZZ_CHECK(SameBytes(store->ScaleY, before.ScaleY));
  CheckOutsideExtent(*store, before);
  return 0;
}
