/*
 * Builds the Vortex settings dialog from the current threshold and full-resolution flag, and reads
 * the user's choices back. The constructor fills the two spin boxes and the check box with the
 * given values. OK and Cancel close the dialog through accept and reject, and Threshold and
 * FullResolution then read the widgets. The window stays odd both when shown and when read.
 */
#include "app/VortexSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/UiText.h"

namespace orvanel {

VortexSettingsDialog::VortexSettingsDialog(const VortexThreshold& threshold, bool fullResolution,
                                           QWidget* parent)
    : QDialog(parent),
      minAmplitude_(new QDoubleSpinBox(this)),
      window_(new QSpinBox(this)),
      fullResolution_(new QCheckBox(UiText::tr("Search every sample at &full resolution"), this)) {
  setObjectName("vortexSettingsDialog");
  setWindowTitle(UiText::tr("Vortex settings"));
  minAmplitude_->setObjectName("minAmplitudeBox");
  // The minimum amplitude is a fraction of the largest amplitude in the window, so 0 lets every
  // vortex count and 1 is the top.
  minAmplitude_->setRange(0.0, 1.0);
  minAmplitude_->setDecimals(3);
  minAmplitude_->setSingleStep(0.01);
  minAmplitude_->setValue(threshold.minAmplitude);
  minAmplitude_->setToolTip(
      UiText::tr("A vortex counts when the brightest corner of its cell reaches this fraction of "
                 "the largest amplitude in the window around it (0: every vortex counts)"));
  window_->setObjectName("windowBox");
  window_->setRange(1, kMaxVortexWindow);
  window_->setSingleStep(2);
  // An even stored window is shown one larger (4 shows as 5), and a step of 2 from an odd value
  // keeps it odd.
  window_->setValue(threshold.window | 1);
  window_->setSuffix(UiText::tr(" samples"));
  fullResolution_->setObjectName("fullResolutionBox");
  fullResolution_->setChecked(fullResolution);
  fullResolution_->setToolTip(
      UiText::tr("A NumPy file is searched at full precision, a few rows at a time; other files "
                 "on the samples the display holds"));

  auto* form = new QFormLayout;
  form->addRow(UiText::tr("&Minimum amplitude:"), minAmplitude_);
  form->addRow(UiText::tr("&Window:"), window_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Wiring the buttons to accept and reject lets the caller's exec tell an OK from a Cancel.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(fullResolution_);
  layout->addWidget(buttons);
}

VortexThreshold VortexSettingsDialog::Threshold() const {
  VortexThreshold threshold;
  threshold.minAmplitude = minAmplitude_->value();
  // The window is odd: an even number typed grows by one.
  threshold.window = window_->value() | 1;
  return threshold;
}

bool VortexSettingsDialog::FullResolution() const { return fullResolution_->isChecked(); }

}  // namespace orvanel
