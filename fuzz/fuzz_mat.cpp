// MATLAB .mat files (v4, v5 plain and compressed, v7.3): the first variable that holds a field,
// the variable named "field" (as the seeds call their matrices), and the list of variables. matio
// opens paths only, so each input is written to one scratch file first. A refused read must say why
// and name the file; a read that succeeds must give an extent inside the grid and phases 0..239. A
// v7.3 input is read in the reader's child process like any other: HDF5 crashing there is a refusal
// (and its coverage is not seen), HDF5 looping costs the child's time limit of 10 s.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/matlab/MatFile.h"
#include "fuzz/FuzzSupport.h"
#include "support/Outcome.h"

using namespace orvanel;
using namespace orvanel::fuzz;

namespace {

const ScratchFile& Scratch() {
  static const ScratchFile file("fuzz.mat");
  return file;
}

ORVANEL_FUZZ_NO_COVERAGE void CheckRead(const std::string& path, const std::string& variable) {
  auto loaded = std::make_unique<LoadedField>();
  std::string error;
  if (Done(ReadMatFile(path, variable, loaded.get()), &error)) {
    CheckShownSamples(*loaded);
    return;
  }
  // Either "<path>: <reason>" or, with no variable named, "<path> holds no field, ...".
  const bool reason = error.rfind(path + ": ", 0) == 0 && error.size() > path.size() + 2;
  const bool none =
      variable.empty() &&
      error.rfind(
          path + " holds no field, no 2-D double or single variable of at least 2 x 2 samples (",
          0) == 0;
  ORVANEL_FUZZ_CHECK(reason || none);
}

// The list of the file's variables: refused as a read is, or fields of a field's size.
ORVANEL_FUZZ_NO_COVERAGE void CheckList(const std::string& path) {
  std::vector<FieldEntry> entries;
  std::string error;
  if (!Done(ListMatFile(path, &entries), &error)) {
    ORVANEL_FUZZ_CHECK(error.rfind(path + ": ", 0) == 0 && error.size() > path.size() + 2);
    return;
  }
  for (const FieldEntry& e : entries) ORVANEL_FUZZ_CHECK(ShapeFits(e));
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
