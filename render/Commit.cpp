/*
 * Moves a loaded field into the store and main raster: header and scales only when the load
 * carries a header, then the field's extent, white margins past it, and the samples within it.
 */
#include "render/Commit.h"

namespace orvanel {

void FillMargins(MainRasterT& raster, std::uint8_t lastCol, std::uint8_t lastRow) {
  // Rows below lastRow and columns past lastCol are whitened at full length, so the corner beyond
  // both is set twice.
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
  // Must follow setting LastCol and LastRow, since margins come from the new extent.
  FillMargins(rasters.MainRaster, store.LastCol, store.LastRow);
  for (int x = 0; x < kFieldSize; ++x) {
    for (int y = 0; y < kFieldSize; ++y) {
      ApSample& sample = store.FieldMap[std::size_t(x)][std::size_t(y)];
      if (x > store.LastCol || y > store.LastRow)
        sample.amplitude = 0;  // the phase byte outside the field stays as it was
      else
        sample = loaded.samples[std::size_t(x)][std::size_t(y)];
    }
  }
}

}  // namespace orvanel
