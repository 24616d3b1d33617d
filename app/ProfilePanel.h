#pragma once
// The panel of a profile along a line on the field: the intensity on the window's intensity
// scale above, the unwrapped phase in radians below, both against the distance along the line,
// and the values of the sample under the pointer.

#include <QString>
#include <QWidget>
#include <vector>

#include "analysis/Profile.h"
#include "render/Scales.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace orvanel {

class ProfilePlot;

class ProfilePanel : public QWidget {
  Q_OBJECT
 public:
  explicit ProfilePanel(QWidget* parent = nullptr);

  // The samples to plot and where they came from (a line under the plots); empty samples with a
  // note say why there is no profile.
  void SetProfile(std::vector<ProfileSample> samples, const QString& note);
  void SetScale(const IntensityScale& scale);
  const std::vector<ProfileSample>& Samples() const { return samples_; }
  const IntensityScale& Scale() const { return scale_; }
  int Width() const;  // the width across the line, in samples, that the spin box says

  // The sample under the pointer (-1: none) and the text of its values.
  int HoveredSample() const { return hovered_; }
  QString ValuesText() const;
  // Shows the values of a sample, as the pointer over the plot does (-1 clears them).
  void HoverSample(int index);
  // The plot's widget, and the point of its area over the given distance along the line.
  QWidget* Plot() const;
  QPoint PointAtDistance(double s) const;

  // The intensity as the plot shows it on the scale: I (linear), dB below the profile's peak
  // (log) or (I / Imax)^gamma, and the name of its axis.
  static double Shown(double intensity, double peak, const IntensityScale& scale);
  static QString ShownName(const IntensityScale& scale);

 signals:
  void SaveRequested();
  void ClearRequested();
  void WidthChanged(int width);
  void SampleHovered(int index);

 private:
  friend class ProfilePlot;
  std::vector<ProfileSample> samples_;
  IntensityScale scale_;
  int hovered_ = -1;
  ProfilePlot* plot_ = nullptr;
  QLabel* values_ = nullptr;
  QLabel* note_ = nullptr;
  QSpinBox* width_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace orvanel
