/*
 * Reads a table in pieces, runs each piece through the Mathcad conversion and writes the converted
 * bytes under the copy name. The pair version converts both tables first, then opens both copies
 * in one OutputSet, writes each and commits the set; any failed open or write returns at once,
 * before Commit.
 */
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
  const Result<std::unique_ptr<FileSource>> opened = FileSource::Open(fileName);
  if (!opened) return converted;
  const std::unique_ptr<FileSource>& source = *opened;
  std::vector<std::uint8_t> in(kChunkBytes);
  // Carried across pieces, so a digit ending one piece still puts a blank before a minus that
  // starts the next.
  bool afterDigit = false;
  const std::uint64_t size = source->Size();
  for (std::uint64_t offset = 0; offset < size;) {
    const std::uint64_t remaining = size - offset;
    // A 70000-byte table reads as 65536 bytes, then 4464.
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

Status MathcadFilter(const std::string& fileName, std::vector<std::uint8_t>* converted) {
  *converted = ConvertedTable(fileName);
  return SaveFileAtomically(MathcadOutputName(fileName), *converted, OutputKind::kScratchCopy);
}

Status MathcadFilterPair(const std::string& real, const std::string& imaginary,
                         std::vector<std::uint8_t>* realCopy,
                         std::vector<std::uint8_t>* imaginaryCopy) {
  *realCopy = ConvertedTable(real);
  *imaginaryCopy = ConvertedTable(imaginary);
  OutputSet copies;
  const Result<OutputSet::OutputId> realId =
      copies.Open(MathcadOutputName(real), OutputKind::kScratchCopy);
  if (!realId) return realId.Failure();
  const Result<OutputSet::OutputId> imaginaryId =
      copies.Open(MathcadOutputName(imaginary), OutputKind::kScratchCopy);
  if (!imaginaryId) return imaginaryId.Failure();
  // Both tables are already converted here, so the callers' vectors hold them even when a write
  // fails.
  if (Status written = copies.Write(*realId, *realCopy); !written) return written;
  if (Status written = copies.Write(*imaginaryId, *imaginaryCopy); !written) return written;
  return copies.Commit();
}

}  // namespace orvanel
