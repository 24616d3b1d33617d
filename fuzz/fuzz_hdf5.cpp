// HDF5 files: the first dataset that holds a field, the dataset /field (as the seeds call their
// arrays), and the list of datasets. HDF5 opens paths only, so each input is written to one
// scratch file first, and is read in the reader's child process: HDF5 crashing there is a refusal
// (and its coverage is not seen), HDF5 looping costs the child's time limit. A refused read must
// say why and name the file; a read that succeeds must give shown samples by the display rule.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/hdf5/Hdf5File.h"
#include "fuzz/FuzzSupport.h"
#include "support/Outcome.h"

using namespace orvanel;
using namespace orvanel::fuzz;

namespace {

const ScratchFile& Scratch() {
  static const ScratchFile file("fuzz.h5");
  return file;
}

ORVANEL_FUZZ_NO_COVERAGE void CheckRead(const std::string& path, const std::string& dataset) {
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  if (Done(ReadHdf5File(path, dataset, loaded.get()), &error)) {
    CheckShownSamples(*loaded);
    CommitAndCheck(*loaded);
    return;
  }
  const bool reason = error.rfind(path + ": ", 0) == 0 && error.size() > path.size() + 2;
  const bool none =
      dataset.empty() &&
      error.rfind(path + " holds no field, no 2-D numeric dataset of at least 2 x 2 samples (",
                  0) == 0;
  ORVANEL_FUZZ_CHECK(reason || none);
}

ORVANEL_FUZZ_NO_COVERAGE void CheckList(const std::string& path) {
  std::vector<FieldEntry> entries;
  std::string error;
  if (!Done(ListHdf5File(path, &entries), &error)) {
    ORVANEL_FUZZ_CHECK(error.rfind(path + ": ", 0) == 0 && error.size() > path.size() + 2);
    return;
  }
  for (const FieldEntry& e : entries)
    ORVANEL_FUZZ_CHECK(!e.name.empty() && e.name[0] == '/' && ShapeFits(e));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ScratchFile& scratch = Scratch();
  scratch.Write(data, size);
  CheckRead(scratch.Path(), "");
  CheckRead(scratch.Path(), "field");
  CheckList(scratch.Path());
  return 0;
}
