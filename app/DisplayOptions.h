#pragma once
// Options, Intensity scale and Options, Phase units: the menu items bound to the viewer's scale
// and phase unit, and the phase box's unit label and decimals, which follow the unit.

#include <QObject>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace orvanel {

class PhaseSpinBox;
class Viewer;

class DisplayOptions : public QObject {
  Q_OBJECT
 public:
  DisplayOptions(QMenu* optionsMenu, Viewer& viewer, PhaseSpinBox* phaseBox, QLabel* unitLabel,
                 QWidget* dialogParent);
  // Shows the viewer's scale and unit in the menu, the label and the box.
  void Reflect();

 private:
  void AskForRange();
  void AskForGamma();

  Viewer& viewer_;
  PhaseSpinBox* phaseBox_;
  QLabel* unitLabel_;
  QWidget* dialogParent_;
  std::vector<QAction*> scaleActions_;  // in the order of ScaleKind
  std::vector<QAction*> unitActions_;   // in the order of PhaseUnit
};

}  // namespace orvanel
