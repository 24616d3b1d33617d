#pragma once
// Fixtures shared by the view tests: stores on the heap (a FieldStore is a few hundred KiB),
// varied fields, and exact raster comparison that names the first differing pixels.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "tests/support/RasterCompare.h"
#include "field/FieldStore.h"

namespace orvanel::test {

inline std::unique_ptr<FieldStore> NewStore(int lastCol = kFieldSize - 1,
                                            int lastRow = kFieldSize - 1) {
  auto store = std::make_unique<FieldStore>();
  store->LastCol = static_cast<std::uint8_t>(lastCol);
  store->LastRow = static_cast<std::uint8_t>(lastRow);
  return store;
}

// Every amplitude and every phase byte, 240..255 included, spread over the grid.
inline void FillVariedField(FieldStore& store) {
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store.FieldMap[x][y] = {static_cast<std::uint8_t>(x * 7 + y * 3),
                              static_cast<std::uint8_t>(x + y * 17)};
}

inline void FillField(FieldStore& store, ApSample s) {
  for (auto& column : store.FieldMap) column.fill(s);
}

inline void FillLegend(FieldStore& store, ApSample s) {
  for (auto& column : store.LegendMap) column.fill(s);
}


}  // namespace orvanel::test
