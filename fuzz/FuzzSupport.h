#pragma once
// Shared by the harnesses: a store with recognisable contents to load over, the comparison that
// tells whether a refused load left it alone, and the checks of a store after a load.

#include <cstdint>
#include <cstring>
#include <memory>

#include "field/ByteSource.h"
#include "field/FieldStore.h"
#include "support/ShortReadSource.h"

namespace orvanel::fuzz {

// A violated promise: stop at once so that libFuzzer keeps the input.
#define ORVANEL_FUZZ_CHECK(condition)   \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (0)

// The state before the load: an earlier 40 x 30 field with patterned samples and picture, so that
// any write of a refused load shows.
inline const FieldStore& EarlierStore() {
  static const std::unique_ptr<FieldStore> store = [] {
    auto s = std::make_unique<FieldStore>();
    BuildLegend(s->LegendMap);
    for (int x = 0; x < kFieldSize; ++x)
      for (int y = 0; y < kFieldSize; ++y) {
        s->FieldMap[x][y] = ApSample{static_cast<std::uint8_t>(x * 7 + y),
                                     static_cast<std::uint8_t>((x + 3 * y) % kPhaseSteps)};
        s->MainRaster.SetPixel(x, y, MakeColor(x, y, 99));
      }
    s->LastCol = 39;
    s->LastRow = 29;
    s->MapHeader = MapSize{40, 30};
    s->ScaleX = 1.0f;
    s->ScaleY = 1.0f;
    s->MapLoaded = true;
    return s;
  }();
  return *store;
}

// The checks are no target of the fuzzing: leaving them uninstrumented keeps the runs fast
// and the coverage about the readers.
#define ORVANEL_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

template <typename T>
ORVANEL_FUZZ_NO_COVERAGE bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

ORVANEL_FUZZ_NO_COVERAGE inline bool Unchanged(const FieldStore& a, const FieldStore& b) {
  return SameBytes(a.FieldMap, b.FieldMap) && SameBytes(a.LegendMap, b.LegendMap) &&
         a.LastCol == b.LastCol && a.LastRow == b.LastRow && a.MapHeader == b.MapHeader &&
         SameBytes(a.ScaleX, b.ScaleX) && SameBytes(a.ScaleY, b.ScaleY) &&
         a.MapLoaded == b.MapLoaded && a.PhaseOffset == b.PhaseOffset &&
         SameBytes(a.MainRaster.pixels, b.MainRaster.pixels) &&
         SameBytes(a.LegendRaster.pixels, b.LegendRaster.pixels);
}

// After any successful load: outside the extent the picture is white and the amplitudes are 0
// with the earlier phases kept; the legend is never touched by a load.
ORVANEL_FUZZ_NO_COVERAGE inline void CheckOutsideExtent(const FieldStore& after,
                                                        const FieldStore& before) {
  ORVANEL_FUZZ_CHECK(SameBytes(after.LegendMap, before.LegendMap));
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y) {
      if (x <= after.LastCol && y <= after.LastRow) continue;
      ORVANEL_FUZZ_CHECK(after.MainRaster.Pixel(x, y) == kWhite);
      ORVANEL_FUZZ_CHECK(after.FieldMap[x][y].amplitude == 0);
      ORVANEL_FUZZ_CHECK(after.FieldMap[x][y].phase == before.FieldMap[x][y].phase);
    }
}

using orvanel::ShortReadSource;

}  // namespace orvanel::fuzz
