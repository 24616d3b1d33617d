#pragma once
// Shared by the harnesses: a store with recognisable contents to load over, and the checks of a
// store after a loaded field has been committed to it.

#include <cstdint>
#include <cstring>
#include <memory>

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

using orvanel::ShortReadSource;

}  // namespace orvanel::fuzz
