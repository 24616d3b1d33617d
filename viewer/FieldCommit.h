#pragma once
// The one place where a loaded field enters the store: readers only fill a LoadedField, and this
// puts it in, with the white margin of the picture around it.

#include <cstdint>

#include "model/FieldStore.h"
#include "model/LoadedField.h"
#include "render/Raster.h"

namespace orvanel {

// Paints white every MainRaster pixel outside the extent: first the rows below lastRow across
// the full width, then the columns right of lastCol across the full height.
void FillMargins(MainRasterT& raster, std::uint8_t lastCol, std::uint8_t lastRow);

// Sets LastCol and LastRow, copies the samples inside the extent into FieldMap, zeroes the
// amplitudes outside it (their phase bytes stay as they were) and fills the margins. A map load
// also sets MapHeader, ScaleX and ScaleY. MapLoaded, the caption and the timer are the caller's.
void CommitLoadedField(FieldStore& store, RasterSet& rasters, const LoadedField& loaded);

}  // namespace orvanel
