#include "export/MathcadCopies.h"

#include <memory>

#include "export/SafeWrite.h"
#include "field/ByteSource.h"
#include "field/MathcadFilter.h"

namespace orvanel {

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
}  // namespace

bool MathcadFilter(const std::string& fileName, std::vector<std::uint8_t>* converted,
                   std::string* error) {
  converted->clear();
  std::string ignored;  // a missing or unreadable source gives an empty copy
  const std::unique_ptr<FileSource> source = FileSource::Open(fileName, &ignored);
  if (source) {
    std::vector<std::uint8_t> in(kChunkBytes);
    bool afterDigit = false;
    const std::uint64_t size = source->Size();
    for (std::uint64_t offset = 0; offset < size;) {
      const std::uint64_t remaining = size - offset;
      const std::size_t wanted = remaining < kChunkBytes ? std::size_t(remaining) : kChunkBytes;
      const std::size_t got = source->ReadAt(offset, in.data(), wanted);
      MathcadConvertPiece(in.data(), got, afterDigit, *converted);
      // A short read is a read error: the copy ends with what arrived.
      if (got < wanted) break;
      offset += got;
    }
  }
  return SaveFileAtomically(MathcadOutputName(fileName), *converted, error,
                            OutputKind::kScratchCopy);
}

}  // namespace orvanel
