/*
 * Builds a print picture in stages, and each stage may redirect pixels, rasterWidth and the size.
 * The colour bar comes first, then the enlargement, then grey or colour encoding, and last the
 * resolution. withBar and scaled hold the pixels of the later stages, so they must outlive the
 * encoding that reads them.
 */
#include "export/PrintPicture.h"

#include "render/ColourBar.h"

namespace orvanel {

Status EncodePrintPicture(PictureFormat format, const Rgb* pixels, int rasterWidth, int width,
                          int height, PictureKind kind, View view, const IntensityScale& scale,
                          const PictureExtras& extras, std::vector<std::uint8_t>* bytes) {
  const bool grey = kind == PictureKind::kGrey;
  if (grey) {
    // The grey files keep whole groups of 4 pixels; the rest is never shown.
    width &= ~3;
    height &= ~3;
  }
  if (width < 1 || height < 1)
    return Refuse("the picture is too small to save (" + std::to_string(width) + " x " +
                  std::to_string(height) + ")");
  FieldRaster withBar;
  if (extras.colourBar) {
    withBar = WithColourBar(pixels, rasterWidth, width, height, view, scale);
    pixels = withBar.pixels.data();
    // The bar's raster is packed, so its row length is now the new width.
    rasterWidth = width = withBar.Width();
  }
  FieldRaster scaled;
  // Enlarging after adding the bar scales the bar with the field.
  if (extras.scaleUp > 1) {
    if (Status made = ScaleUpPicture(pixels, rasterWidth, width, height, extras.scaleUp, &scaled);
        !made)
      return made;
    pixels = scaled.pixels.data();
    rasterWidth = width = scaled.Width();
    height = scaled.Height();
  }
  Status encoded;
  if (grey) {
    // The grey level is the red byte of each pixel.
    GreyLevels levels(width, height);
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y)
        levels[std::size_t(x)][std::size_t(y)] = static_cast<std::uint8_t>(
            RedOf(pixels[std::size_t(y) * std::size_t(rasterWidth) + std::size_t(x)]));
    encoded = EncodeGreyPicture(format, levels, width, height, bytes);
  } else {
    encoded = EncodeColourPicture(format, pixels, rasterWidth, width, height, bytes);
  }
  // With dpi 0, or after a refusal, the encoder's result is returned unchanged.
  if (!encoded || extras.dpi == 0) return encoded;
  return SetPictureDpi(format, extras.dpi, bytes);
}

}  // namespace orvanel
