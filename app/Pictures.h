#pragma once
// Qt images of the program's pictures: the rasters the picture controls show, and the two
// pictures the program draws for itself, its icon and the credits of the About splash.

#include <QImage>

#include "model/FieldStore.h"
#include "render/ColourTables.h"
#include "render/Raster.h"

namespace orvanel {

template <int W, int H>
QImage ToQImage(const Raster<W, H>& raster) {
  QImage image(raster.Width(), raster.Height(), QImage::Format_RGB32);
  // Rasters and QImages both keep a picture row by row.
  for (int y = 0; y < raster.Height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < raster.Width(); ++x) {
      const Rgb c = raster.Pixel(x, y);
      line[x] = qRgb(int(RedOf(c)), int(GreenOf(c)), int(BlueOf(c)));
    }
  }
  return image;
}

constexpr int kIconSize = 64;
// The legend disc in the YUV amplitude-phase palette, transparent around it.
QImage LegendIcon(const LegendGrid& legend, const YuvTable& yuv);

constexpr int kSplashPictureWidth = 395;
constexpr int kSplashPictureHeight = 220;
// The credits: a vortex in the YUV palette beside the program's name and version, 256 colours.
QImage SplashPicture(const YuvTable& yuv, const QString& version);

}  // namespace orvanel
