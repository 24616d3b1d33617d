#include "app/Pictures.h"

#include <QFont>
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "render/Views.h"

namespace orvanel {

namespace {

Rgb YuvColour(const YuvTable& yuv, int amplitude, int phase) {
  return yuv[std::size_t(std::clamp(amplitude, 0, kAmplitudeLevels - 1))]
            [std::size_t(((phase % kPhaseSteps) + kPhaseSteps) % kPhaseSteps)];
}

QRgb ToQRgb(Rgb c) { return qRgb(int(RedOf(c)), int(GreenOf(c)), int(BlueOf(c))); }

// The splash palette: 8 amplitude levels x 30 phase bands of the YUV palette (the bands of the
// dynamic view), then 16 greys for the lettering.
constexpr int kSplashAmplitudeLevels = 8;
constexpr int kSplashPhaseBands = 30;
constexpr int kSplashBandWidth = kPhaseSteps / kSplashPhaseBands;
constexpr int kSplashGreyBase = kSplashAmplitudeLevels * kSplashPhaseBands;
constexpr int kSplashGreys = 16;
static_assert(kSplashGreyBase + kSplashGreys == 256);

int SplashAmplitude(int level) { return (level + 1) * 255 / kSplashAmplitudeLevels; }

}  // namespace

QImage LegendIcon(const LegendGrid& legend, const YuvTable& yuv) {
  QImage icon(kIconSize, kIconSize, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  // The disc spans columns and rows 1..63 of the legend, so the 64-pixel square from the
  // corner holds all of it.
  for (int x = 0; x < kIconSize; ++x) {
    for (int y = 0; y < kIconSize; ++y) {
      const ApSample s = legend[std::size_t(x)][std::size_t(y)];
      // Rim samples that no ring of the legend reached hold amplitude 0: leave them out.
      if (!InLegendDisc(x, y) || s.amplitude == 0) continue;
      icon.setPixel(x, y, ToQRgb(YuvColour(yuv, s.amplitude, s.phase)));
    }
  }
  return icon;
}

QImage SplashPicture(const YuvTable& yuv, const QString& version) {
  QVector<QRgb> colours;
  for (int level = 0; level < kSplashAmplitudeLevels; ++level) {
    for (int band = 0; band < kSplashPhaseBands; ++band) {
      colours.append(ToQRgb(
          YuvColour(yuv, SplashAmplitude(level), band * kSplashBandWidth + kSplashBandWidth / 2)));
    }
  }
  for (int g = 0; g < kSplashGreys; ++g) colours.append(qRgb(g * 17, g * 17, g * 17));

  QImage picture(kSplashPictureWidth, kSplashPictureHeight, QImage::Format_Indexed8);
  picture.setColorTable(colours);
  picture.fill(uint(kSplashGreyBase));

  // A charge-one vortex: the phase turns once around the centre, the amplitude grows with the
  // distance from it, as in the legend of the main window.
  constexpr int kCentreX = 104;
  constexpr int kCentreY = 110;
  constexpr double kRadius = 92.0;
  for (int x = 0; x < kSplashPictureWidth; ++x) {
    for (int y = 0; y < kSplashPictureHeight; ++y) {
      const double dx = x - kCentreX;
      const double dy = y - kCentreY;
      const double r = std::sqrt(dx * dx + dy * dy) / kRadius;
      if (r >= 1.0) continue;
      double turn = std::atan2(dx, dy) / (2 * kPi);
      if (turn < 0) turn += 1.0;
      const int band = std::min(int(turn * kSplashPhaseBands), kSplashPhaseBands - 1);
      const int level = std::min(int(r * kSplashAmplitudeLevels), kSplashAmplitudeLevels - 1);
      picture.setPixel(x, y, uint(level * kSplashPhaseBands + band));
    }
  }

  // Lettering: drawn as coverage, then mapped onto the greys.
  QImage letters(kSplashPictureWidth, kSplashPictureHeight, QImage::Format_Grayscale8);
  letters.fill(0);
  {
    QPainter painter(&letters);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    QFont title;
    title.setFamily("sans-serif");
    title.setPixelSize(38);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(206, 40, 185, 48), Qt::AlignLeft | Qt::AlignVCenter, "Orvanel");
    QFont text = title;
    text.setBold(false);
    text.setPixelSize(13);
    painter.setFont(text);
    painter.drawText(QRect(208, 92, 180, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     "A viewer of complex\noptical fields");
    painter.setPen(QColor(150, 150, 150));
    text.setPixelSize(11);
    painter.setFont(text);
    painter.drawText(QRect(208, 140, 180, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     "Intensity, hologram, phase\npalettes, zero lines and\nthe dynamic phase");
    painter.setPen(QColor(100, 100, 100));
    painter.drawText(QRect(208, 186, 180, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     "A key or a click closes this");
    painter.drawText(QRect(208, 202, 180, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     "Version " + version);
  }
  for (int x = 0; x < kSplashPictureWidth; ++x) {
    for (int y = 0; y < kSplashPictureHeight; ++y) {
      const int cover = qGray(letters.pixel(x, y));
      if (cover > 0) picture.setPixel(x, y, uint(kSplashGreyBase + (cover + 8) / 17));
    }
  }
  return picture;
}

}  // namespace orvanel
