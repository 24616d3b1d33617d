#include "formats/tables/MathcadCopies.h"

#include <memory>

#include "formats/ByteSource.h"
#include "formats/tables/MathcadFilter.h"
#include "platform/SafeWrite.h"

namespace orvanel {

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;
}  // namespace

namespace {

// The converted bytes of a table; a missing or unreadable source gives none.
std::vector<std::uint8_t> ConvertedTable(const std::string& fileName) {
  std::vector<std::uint8_t> converted;
  std::string ignored;
  const std::unique_ptr<FileSource> source = FileSource::Open(fileName, &ignored);
  if (!source) return converted;
  std::vector<std::uint8_t> in(kChunkBytes);
  bool afterDigit = false;
  const std::uint64_t size = source->Size();
  for (std::uint64_t offset = 0; offset < size;) {
    const std::uint64_t remaining = size - offset;
    const std::size_t wanted = remaining < kChunkBytes ? std::size_t(remaining) : kChunkBytes;
    const std::size_t got = source->ReadAt(offset, in.data(), wanted);
    MathcadConvertPiece(in.data(), got, afterDigit, converted);
    // A short read is a read error: the copy ends with what arrived.
    if (got < wanted) break;
    offset += got;
  }
  return converted;
}

}  // namespace

bool MathcadFilter(const std::string& fileName, std::vector<std::uint8_t>* converted,
                   std::string* error) {
  *converted = ConvertedTable(fileName);
  return SaveFileAtomically(MathcadOutputName(fileName), *converted, error,
                            OutputKind::kScratchCopy);
}

bool MathcadFilterPair(const std::string& real, const std::string& imaginary,
                       std::vector<std::uint8_t>* realCopy,
                       std::vector<std::uint8_t>* imaginaryCopy, std::string* error) {
  *realCopy = ConvertedTable(real);
  *imaginaryCopy = ConvertedTable(imaginary);
  OutputSet copies;
  const auto realId = copies.Open(MathcadOutputName(real), OutputKind::kScratchCopy);
  const auto imaginaryId =
      realId ? copies.Open(MathcadOutputName(imaginary), OutputKind::kScratchCopy) : std::nullopt;
  if (!realId || !imaginaryId || !copies.Write(*realId, *realCopy) ||
      !copies.Write(*imaginaryId, *imaginaryCopy) || !copies.Commit()) {
    if (error) *error = copies.Error();
    return false;
  }
  return true;
}

}  // namespace orvanel
