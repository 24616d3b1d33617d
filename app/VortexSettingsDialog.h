#pragma once
// Options, Vortex settings…: how faint the surroundings of a vortex may be (a fraction of the
// largest amplitude within a window of samples around its cell) and whether the vortices are
// searched over every sample of the input at full precision or over the samples the display holds.

#include <QDialog>

#include "analysis/Vortices.h"

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

namespace orvanel {

class VortexSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  VortexSettingsDialog(const VortexThreshold& threshold, bool fullResolution, QWidget* parent);

  VortexThreshold Threshold() const;
  bool FullResolution() const;

 private:
  QDoubleSpinBox* minAmplitude_;
  QSpinBox* window_;
  QCheckBox* fullResolution_;
};

}  // namespace orvanel
