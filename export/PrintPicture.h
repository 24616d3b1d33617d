#pragma once
// A field picture for print: File, Save's picture with the extras of PictureExtras (the colour
// bar, the enlargement, the resolution), encoded as File, Save encodes it.

#include <cstdint>
#include <vector>

#include "export/Picture.h"
#include "render/Raster.h"
#include "render/Scales.h"
#include "render/Views.h"

namespace orvanel {

// The top-left width x height pixels of the field picture (rows rasterWidth long) as a file of
// the format: grey (the red byte of each pixel) for a grey kind, else colour. A grey picture is
// first cut to whole groups of 4 pixels each way (what its file keeps), so that the bar and the
// blocks are whole. The bar is the view's key on that scale.
Status EncodePrintPicture(PictureFormat format, const Rgb* pixels, int rasterWidth, int width,
                          int height, PictureKind kind, View view, const IntensityScale& scale,
                          const PictureExtras& extras, std::vector<std::uint8_t>* bytes);

}  // namespace orvanel
