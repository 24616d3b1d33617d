#include "viewer/FieldCommit.h"

#include <algorithm>
#include <cstddef>

namespace orvanel {

void FillMargins(MainRasterT& raster, std::uint8_t lastCol, std::uint8_t lastRow) {
  for (int y = lastRow + 1; y < kFieldSize; ++y)
    for (int x = 0; x < kFieldSize; ++x) raster.SetPixel(x, y, kWhite);
  for (int x = lastCol + 1; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y) raster.SetPixel(x, y, kWhite);
}

void CommitLoadedField(FieldStore& store, RasterSet& rasters, const LoadedField& loaded) {
  if (loaded.mapHeader) {
    store.MapHeader = *loaded.mapHeader;
    store.ScaleX = loaded.scaleX;
    store.ScaleY = loaded.scaleY;
  }
  store.LastCol = loaded.lastCol;
  store.LastRow = loaded.lastRow;
  FillMargins(rasters.MainRaster, store.LastCol, store.LastRow);
  // Outside the field the amplitude is 0 and the phase byte stays as it was.
  const std::size_t rows = std::size_t(store.LastRow) + 1;
  for (int x = 0; x < kFieldSize; ++x) {
    auto& column = store.FieldMap[std::size_t(x)];
    std::size_t y = 0;
    if (x <= store.LastCol) {
      const auto& loadedColumn = loaded.samples[std::size_t(x)];
      std::copy(loadedColumn.begin(), loadedColumn.begin() + std::ptrdiff_t(rows), column.begin());
      y = rows;
    }
    for (; y < column.size(); ++y) column[y].amplitude = 0;
  }
}

}  // namespace orvanel
