#include "viewer/FieldCommit.h"

#include <algorithm>
#include <cstddef>

namespace orvanel {

void FillMargins(FieldRaster& raster, std::uint8_t lastCol, std::uint8_t lastRow) {
  for (int y = lastRow + 1; y < kFieldSize; ++y)
    for (int x = 0; x < kFieldSize; ++x) raster.SetPixel(x, y, kWhite);
  for (int x = lastCol + 1; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y) raster.SetPixel(x, y, kWhite);
}

void CommitLoadedField(FieldStore& store, RasterSet& rasters, const LoadedField& loaded) {
  if (loaded.mapHeader) {
    store.mapHeader = *loaded.mapHeader;
    store.scaleX = loaded.scaleX;
    store.scaleY = loaded.scaleY;
  }
  store.lastCol = loaded.lastCol;
  store.lastRow = loaded.lastRow;
  FillMargins(rasters.field, store.lastCol, store.lastRow);
  // Outside the field the amplitude is 0 and the phase byte stays as it was.
  const std::size_t rows = std::size_t(store.lastRow) + 1;
  for (int x = 0; x < kFieldSize; ++x) {
    auto& column = store.fieldMap[std::size_t(x)];
    std::size_t y = 0;
    if (x <= store.lastCol) {
      const auto& loadedColumn = loaded.samples[std::size_t(x)];
      std::copy(loadedColumn.begin(), loadedColumn.begin() + std::ptrdiff_t(rows), column.begin());
      y = rows;
    }
    for (; y < column.size(); ++y) column[y].amplitude = 0;
  }
  // The magnitudes the scales read: the input's own, or a map's amplitude bytes.
  const bool precise = loaded.magnitudes.size() == std::size_t(kFieldSize) * kFieldSize;
  for (std::size_t x = 0; x < std::size_t(kFieldSize); ++x) {
    auto& magnitudes = store.magnitudes[x];
    magnitudes.fill(0.0f);
    if (x > store.lastCol) continue;
    for (std::size_t y = 0; y < rows; ++y)
      magnitudes[y] = precise ? loaded.magnitudes[x * kFieldSize + y]
                              : float(store.fieldMap[x][y].amplitude) * (1.0f / 255.0f);
  }
}

}  // namespace orvanel
