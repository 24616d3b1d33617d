#pragma once
// Shared by the harnesses: a store with recognisable contents to load over, and the checks of a
// store after a loaded field has been committed to it.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "formats/ByteSource.h"
#include "model/FieldStore.h"
#include "model/Legend.h"
#include "model/LoadedField.h"
#include "render/Raster.h"
#include "support/ShortReadSource.h"
#include "viewer/FieldCommit.h"

namespace orvanel::fuzz {

// A violated promise: stop at once so that libFuzzer keeps the input.
#define ORVANEL_FUZZ_CHECK(condition)   \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (0)

struct FuzzScene {
  FieldStore store;
  RasterSet rasters;
};

// The state before the load: an earlier 40 x 30 field with patterned samples and picture, so that
// any write of a load outside its extent shows.
inline const FuzzScene& EarlierScene() {
  static const std::unique_ptr<FuzzScene> scene = [] {
    auto s = std::make_unique<FuzzScene>();
    BuildLegend(s->store.legendMap);
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y) {
        s->store.fieldMap[x][y] = ApSample{static_cast<std::uint8_t>(x * 7 + y),
                                           static_cast<std::uint8_t>((x + 3 * y) % kPhaseSteps)};
        s->rasters.field.SetPixel(x, y, MakeRgb(x, y, 99));
      }
    s->store.lastCol = 39;
    s->store.lastRow = 29;
    s->store.mapHeader = MapSize{40, 30};
    s->store.scaleX = 1.0f;
    s->store.scaleY = 1.0f;
    s->store.mapLoaded = true;
    return s;
  }();
  return *scene;
}

// The checks are no target of the fuzzing: leaving them uninstrumented keeps the runs fast
// and the coverage about the readers.
#define ORVANEL_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

template <typename T>
ORVANEL_FUZZ_NO_COVERAGE bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Commits a loaded field over the earlier scene and checks what the commit promises: the extent
// and samples of the loaded field, and outside it a white picture and amplitudes 0 with the
// earlier phases kept; the legend is never touched by a load.
ORVANEL_FUZZ_NO_COVERAGE inline const FuzzScene& CommitAndCheck(const LoadedField& loaded) {
  const FuzzScene& before = EarlierScene();
  static const std::unique_ptr<FuzzScene> scene = std::make_unique<FuzzScene>();
  *scene = before;
  CommitLoadedField(scene->store, scene->rasters, loaded);
  const FieldStore& after = scene->store;
  ORVANEL_FUZZ_CHECK(after.lastCol == loaded.lastCol && after.lastRow == loaded.lastRow);
  ORVANEL_FUZZ_CHECK(SameBytes(after.legendMap, before.store.legendMap));
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y) {
      if (x <= after.lastCol && y <= after.lastRow) {
        ORVANEL_FUZZ_CHECK(after.fieldMap[x][y] == loaded.samples[x][y]);
        continue;
      }
      ORVANEL_FUZZ_CHECK(scene->rasters.field.Pixel(x, y) == kWhite);
      ORVANEL_FUZZ_CHECK(after.fieldMap[x][y].amplitude == 0);
      ORVANEL_FUZZ_CHECK(after.fieldMap[x][y].phase == before.store.fieldMap[x][y].phase);
    }
  return *scene;
}

// What every array read that succeeds promises of the shown samples: phases 0..239, and full
// amplitude somewhere unless all is dark (the largest shown magnitude is amplitude 255).
ORVANEL_FUZZ_NO_COVERAGE inline void CheckShownSamples(const LoadedField& loaded) {
  bool any = false, full = false;
  for (int x = 0; x <= loaded.lastCol; ++x)
    for (int y = 0; y <= loaded.lastRow; ++y) {
      const ApSample s = loaded.samples[std::size_t(x)][std::size_t(y)];
      ORVANEL_FUZZ_CHECK(s.phase < kPhaseSteps);
      any = any || s.amplitude != 0;
      full = full || s.amplitude == 255;
    }
  ORVANEL_FUZZ_CHECK(!any || full);
  ORVANEL_FUZZ_CHECK(!loaded.mapHeader.has_value());
}

// A scratch file for readers that open paths only (matio, HDF5). It lives as long as the
// process: libFuzzer gives a harness no state of its own, so its path is the one piece of
// global state here. A folder of our own (in memory where
// /dev/shm exists) keeps runs side by side apart and spares the disk.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name) {
    struct stat st;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm"
                       : tmp != nullptr && *tmp != '\0'                    ? tmp
                                                                           : "/tmp";
    std::string pattern = base + "/orvanel-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror(pattern.c_str());
      std::abort();
    }
    folder_ = pattern;
    path_ = folder_ + "/" + name;
  }
  ~ScratchFile() {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }

  // Replaces the file's contents with the input.
  void Write(const std::uint8_t* data, std::size_t size) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ORVANEL_FUZZ_CHECK(fd >= 0);
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd, data + done, size - done);
      ORVANEL_FUZZ_CHECK(n > 0);
      done += std::size_t(n);
    }
    ::close(fd);
  }

 private:
  std::string folder_;
  std::string path_;
};

using orvanel::ShortReadSource;

}  // namespace orvanel::fuzz
