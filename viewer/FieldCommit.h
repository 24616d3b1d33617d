#pragma once
// The one place where a loaded field enters the store: readers only fill a LoadedField, and this
// puts it in, with the white margin of the picture around it.

#include <cstdint>

#include "model/FieldStore.h"
#include "model/LoadedField.h"
#include "render/Raster.h"

namespace orvanel {

// Paints white every pixel of the field raster outside the extent: first the rows below lastRow
// across the full width, then the columns right of lastCol across the full height.
void FillMargins(FieldRaster& raster, int lastCol, int lastRow);

// Sets lastCol and lastRow, copies the samples inside the extent into fieldMap, zeroes the
// amplitudes outside it (their phase bytes stay as they were) and fills the margins. A field read
// for another grid size gives the store and the field raster that size (all white and zero
// first). A map load also sets mapHeader, scaleX and scaleY. The magnitudes inside the extent
// are the loaded field's, or its amplitude bytes over 255 when it has none; 0 outside. mapLoaded,
// the caption and the timer are the caller's.
void CommitLoadedField(FieldStore& store, RasterSet& rasters, const LoadedField& loaded);

}  // namespace orvanel
