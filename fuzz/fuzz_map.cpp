// Map files: the header reader and the whole load, from the bytes as they stand and from a
// source that claims the full size but fails part-way; and what the first bytes say the file is.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/FileKind.h"
#include "formats/map/MapFile.h"
#include "fuzz/FuzzSupport.h"
#include "support/Outcome.h"

using namespace orvanel;
using namespace orvanel::fuzz;

namespace {

ORVANEL_FUZZ_NO_COVERAGE void CheckLoad(ByteSource& source, const std::uint8_t* data,
                                        std::size_t size) {
  static const std::unique_ptr<LoadedField> loaded = std::make_unique<LoadedField>();
  std::string error;
  if (!Done(ReadMap(source, "fuzz.apm", loaded.get()), &error)) {
    ORVANEL_FUZZ_CHECK(error.rfind("fuzz.apm: ", 0) == 0);
    return;
  }
  ORVANEL_FUZZ_CHECK(size >= kMapHeaderBytes);
  const int w = data[0] | (data[1] << 8);
  const int h = data[2] | (data[3] << 8);
  ORVANEL_FUZZ_CHECK(w > 0 && h > 0);
  ORVANEL_FUZZ_CHECK(loaded->mapHeader == (MapSize{std::uint16_t(w), std::uint16_t(h)}));
  ORVANEL_FUZZ_CHECK(loaded->lastCol == (w > kFieldSize ? kFieldSize - 1 : w - 1));
  ORVANEL_FUZZ_CHECK(loaded->lastRow == (h > kFieldSize ? kFieldSize - 1 : h - 1));
  const FuzzScene& scene = CommitAndCheck(*loaded);
  ORVANEL_FUZZ_CHECK(scene.store.mapHeader == *loaded->mapHeader);
  // A map that fits is placed 1:1, and every sample shown comes from bytes that were delivered.
  if (w <= kFieldSize && h <= kFieldSize) {
    ORVANEL_FUZZ_CHECK(size >= kMapHeaderBytes + 2 * std::size_t(w) * std::size_t(h));
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = data + kMapHeaderBytes + 2 * (std::size_t(y) * w + x);
        ORVANEL_FUZZ_CHECK(scene.store.fieldMap[x][y] == (ApSample{s[0], s[1]}));
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemorySource source(data, size);
  // What the first bytes say the file is: never a field format when they are a whole map.
  const FileKind kind = SniffSource(source);
  ORVANEL_FUZZ_CHECK(kind == SniffSource(source));
  if (size >= kMapHeaderBytes) {
    const std::uint64_t w = data[0] | (data[1] << 8), h = data[2] | (data[3] << 8);
    if (w > 0 && h > 0 && size == kMapHeaderBytes + 2 * w * h)
      ORVANEL_FUZZ_CHECK(kind == FileKind::kUnknown || kind == FileKind::kNpy ||
                         kind == FileKind::kNpz || kind == FileKind::kMatlab ||
                         kind == FileKind::kPng || kind == FileKind::kGif ||
                         kind == FileKind::kPdf || kind == FileKind::kHdf5);
  }
  MapSize header;
  std::string error;
  const bool hasHeader = Done(ReadMapSize(source, &header), &error);
  ORVANEL_FUZZ_CHECK(hasHeader == (size >= kMapHeaderBytes));
  ORVANEL_FUZZ_CHECK(hasHeader || !error.empty());

  CheckLoad(source, data, size);
  if (hasHeader) {
    const std::uint64_t full = kMapHeaderBytes + 2ull * header.width * header.height;
    ShortReadSource failing(data, size, full > size ? full : size);
    CheckLoad(failing, data, size);
  }
  return 0;
}
