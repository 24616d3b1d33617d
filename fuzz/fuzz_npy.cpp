// NumPy .npy files: the header's dict parser on its own, and the whole read from memory (also of
// a frame of a stack), also from a source that claims the full size but fails part-way. A refused
// read must say why; a read that succeeds must give an extent inside the grid and phases 0..239.
// The rows of the array read where they lie, as --vortices reads them, stay inside the bytes.

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ArrayView.h"
#include "formats/FieldRows.h"
#include "formats/numpy/NpyFile.h"
#include "fuzz/FuzzSupport.h"
#include "support/Outcome.h"

using namespace orvanel;
using namespace orvanel::fuzz;

namespace {

ORVANEL_FUZZ_NO_COVERAGE void CheckRead(ByteSource& source, const std::uint8_t* data,
                                        std::size_t size) {
  static const std::unique_ptr<LoadedField> loaded = std::make_unique<LoadedField>();
  std::string error;
  if (!Done(ReadNpy(source, "fuzz.npy", loaded.get()), &error)) {
    ORVANEL_FUZZ_CHECK(error.rfind("fuzz.npy: ", 0) == 0 && error.size() > 10);
    return;
  }
  // Success needs a header that passes the checks on the bytes as they stand.
  MemorySource whole(data, size);
  NpyHeader header;
  NpyLayout layout;
  std::string problem;
  ORVANEL_FUZZ_CHECK(Done(ReadNpyHeader(whole, &header), &problem));
  ORVANEL_FUZZ_CHECK(Done(CheckNpyArray(header, source.Size(), &layout), &problem));
  ORVANEL_FUZZ_CHECK(std::uint64_t(loaded->lastCol) ==
                     std::min<std::uint64_t>(layout.cols, kFieldSize) - 1);
  ORVANEL_FUZZ_CHECK(std::uint64_t(loaded->lastRow) ==
                     std::min<std::uint64_t>(layout.rows, kFieldSize) - 1);
  ORVANEL_FUZZ_CHECK(!loaded->mapHeader.has_value());
  // The largest shown magnitude is full amplitude, so any amplitude at all means one of 255.
  bool any = false, full = false;
  for (int x = 0; x <= loaded->lastCol; ++x)
    for (int y = 0; y <= loaded->lastRow; ++y) {
      const ApSample s = loaded->samples[std::size_t(x)][std::size_t(y)];
      ORVANEL_FUZZ_CHECK(s.phase < kPhaseSteps);
      any = any || s.amplitude != 0;
      full = full || s.amplitude == 255;
    }
  ORVANEL_FUZZ_CHECK(!any || full);
}

// The rows read where they lie (orvanel-render --vortices and --profile): every row of a small
// array whole and from its middle column on, in either order; the two agree. A refusal says why.
ORVANEL_FUZZ_NO_COVERAGE void CheckRows(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<FieldRows> rows;
  std::string error;
  if (!Done(FieldRows::FromNpy(std::make_unique<MemorySource>(data, size), "fuzz.npy", std::nullopt,
                               &rows),
            &error)) {
    ORVANEL_FUZZ_CHECK(error.rfind("fuzz.npy: ", 0) == 0 && error.size() > 10);
    return;
  }
  ORVANEL_FUZZ_CHECK(rows && rows->Rows() > 0 && rows->Cols() > 0);
  if (rows->Rows() > (1u << 16) / rows->Cols()) return;
  const std::uint64_t cols = rows->Cols();
  const std::uint64_t middle = cols / 2;
  std::vector<std::complex<double>> whole(cols), part(cols);
  for (std::uint64_t r = 0; r < rows->Rows(); ++r) {
    ORVANEL_FUZZ_CHECK(rows->Read(std::int64_t(r), 0, std::int64_t(cols), whole.data()));
    ORVANEL_FUZZ_CHECK(rows->Read(std::int64_t(r), std::int64_t(middle),
                                  std::int64_t(cols - middle), part.data()));
    ORVANEL_FUZZ_CHECK(std::memcmp(whole.data() + middle, part.data(),
                                   (cols - middle) * sizeof(std::complex<double>)) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NpyHeader parsed;
  std::string problem;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!Done(ParseNpyDict(text, &parsed), &problem)) ORVANEL_FUZZ_CHECK(!problem.empty());

  MemorySource source(data, size);
  CheckRead(source, data, size);
  CheckRows(data, size);
  // A frame of a stack (the input's last byte picks it): a refusal says why, a read keeps the
  // display rule.
  {
    static const std::unique_ptr<LoadedField> frame = std::make_unique<LoadedField>();
    std::string error;
    const std::uint64_t k = size > 0 ? data[size - 1] % 4 : 0;
    if (Done(ReadNpy(source, "fuzz.npy", frame.get(), {}, {}, k), &error))
      CheckShownSamples(*frame);
    else
      ORVANEL_FUZZ_CHECK(error.rfind("fuzz.npy: ", 0) == 0 && error.size() > 10);
  }
  NpyHeader header;
  NpyLayout layout;
  if (Done(ReadNpyHeader(source, &header), &problem) &&
      Done(CheckNpyArray(header, ~std::uint64_t(0), &layout), &problem) &&
      layout.rows * layout.cols * ElementBytes(layout.type) <= ~layout.dataOffset) {
    const std::uint64_t full =
        layout.dataOffset + layout.rows * layout.cols * ElementBytes(layout.type);
    ShortReadSource failing(data, size, std::max<std::uint64_t>(full, size));
    CheckRead(failing, data, size);
  }
  return 0;
}
