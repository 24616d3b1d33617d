// Camera frames: the TIFF and PNG readers from memory, also from a source that claims more bytes
// than it delivers. A refused read must name the picture and say why; a read that succeeds must
// give an extent inside the grid and shown samples by the display rule, and commit cleanly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/picture/PictureFile.h"
#include "fuzz/FuzzSupport.h"
#include "support/Outcome.h"

using namespace orvanel;
using namespace orvanel::fuzz;

namespace {

using Reader = Status (*)(ByteSource&, const std::string&, LoadedField*);

ORVANEL_FUZZ_NO_COVERAGE void CheckRead(Reader read, ByteSource& source, const std::string& name) {
  static const std::unique_ptr<LoadedField> loaded = std::make_unique<LoadedField>();
  std::string error;
  if (!Done(read(source, name, loaded.get()), &error)) {
    ORVANEL_FUZZ_CHECK(error.rfind(name + ": ", 0) == 0 || error.rfind(name + " is ", 0) == 0);
    ORVANEL_FUZZ_CHECK(error.size() > name.size() + 4);
    return;
  }
  CheckShownSamples(*loaded);
  CommitAndCheck(*loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemorySource source(data, size);
  const Reader tiff = [](ByteSource& s, const std::string& name, LoadedField* out) {
    return ReadTiff(s, name, out);
  };
  const Reader png = [](ByteSource& s, const std::string& name, LoadedField* out) {
    return ReadPng(s, name, out);
  };
  CheckRead(tiff, source, "fuzz.tif");
  CheckRead(png, source, "fuzz.png");
  ShortReadSource failing(data, size, size + 4096);
  CheckRead(tiff, failing, "fuzz.tif");
  CheckRead(png, failing, "fuzz.png");
  return 0;
}
