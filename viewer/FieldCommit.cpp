#include "viewer/FieldCommit.h"

#include <algorithm>
#include <cstddef>

namespace orvanel {

void FillMargins(FieldRaster& raster, int lastCol, int lastRow) {
  const int width = raster.Width();
  const int height = raster.Height();
  // Row by row, as the raster lies in memory: the columns right of the field, then whole rows.
  const int firstBlankCol = std::min(lastCol + 1, width);
  for (int y = 0; y < height; ++y) {
    Rgb* row = raster.pixels.data() + std::size_t(y) * std::size_t(width);
    std::fill(row + (y <= lastRow ? firstBlankCol : 0), row + width, kWhite);
  }
}

void CommitLoadedField(FieldStore& store, RasterSet& rasters, const LoadedField& loaded) {
  if (loaded.mapHeader) {
    store.mapHeader = *loaded.mapHeader;
    store.scaleX = loaded.scaleX;
    store.scaleY = loaded.scaleY;
  }
  const int width = loaded.samples.Width();
  const int height = loaded.samples.Height();
  store.fieldMap.Resize(width, height);
  rasters.field.Resize(width, height);
  store.lastCol = loaded.lastCol;
  store.lastRow = loaded.lastRow;
  store.inputCols = loaded.inputCols;
  store.inputRows = loaded.inputRows;
  store.inputWidth = loaded.inputWidth;
  store.inputHeight = loaded.inputHeight;
  FillMargins(rasters.field, store.lastCol, store.lastRow);
  // Outside the field the amplitude is 0 and the phase byte stays as it was.
  const std::size_t rows = std::size_t(store.lastRow) + 1;
  for (int x = 0; x < width; ++x) {
    ApSample* column = store.fieldMap[std::size_t(x)].data();
    std::size_t y = 0;
    if (x <= store.lastCol) {
      const ApSample* loadedColumn = loaded.samples[std::size_t(x)].data();
      std::copy(loadedColumn, loadedColumn + rows, column);
      y = rows;
    }
    for (; y < std::size_t(height); ++y) column[y].amplitude = 0;
  }
  // The magnitudes the scales read: the input's own, or a map's amplitude bytes.
  // They lie [x * height + y], like the samples.
  const bool precise = loaded.magnitudes.size() == std::size_t(width) * std::size_t(height);
  store.magnitudes.Resize(width, height);
  for (int x = 0; x < width; ++x) {
    const auto magnitudes = store.magnitudes[std::size_t(x)];
    magnitudes.fill(0.0f);
    if (x > store.lastCol) continue;
    for (std::size_t y = 0; y < rows; ++y)
      magnitudes[y] = precise
                          ? loaded.magnitudes[std::size_t(x) * std::size_t(height) + y]
                          : float(store.fieldMap[std::size_t(x)][y].amplitude) * (1.0f / 255.0f);
  }
}

}  // namespace orvanel
