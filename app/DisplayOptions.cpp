/*
 * Adds two submenus to the Options menu. The scale submenu has three mutually exclusive items for
 * the scale kinds and two items that ask for the dB range and the gamma. The unit submenu has
 * three exclusive items for the phase units. Each item changes the viewer: it either copies the
 * viewer's scale, changes one member and passes the copy back with SetScale, or calls
 * SetPhaseUnit. Reflect works the other way round: it sets the checks from the viewer with signals
 * blocked and brings the phase box's decimals and the unit label in line.
 */
#include "app/DisplayOptions.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>

#include "app/PhaseSpinBox.h"
#include "app/UiText.h"
#include "viewer/Viewer.h"

namespace orvanel {

namespace {

// The group is exclusive by default, so checking one item unchecks the others of its group.
QAction* CheckableItem(QMenu* menu, QActionGroup* group, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  action->setCheckable(true);
  group->addAction(action);
  return action;
}

}  // namespace

DisplayOptions::DisplayOptions(QMenu* optionsMenu, Viewer& viewer, PhaseSpinBox* phaseBox,
                               QLabel* unitLabel, QWidget* dialogParent)
    : QObject(optionsMenu),
      viewer_(viewer),
      phaseBox_(phaseBox),
      unitLabel_(unitLabel),
      dialogParent_(dialogParent) {
  QMenu* scaleMenu = optionsMenu->addMenu(UiText::tr("Intensity &scale"));
  scaleMenu->setObjectName("scaleMenu");
  auto* scales = new QActionGroup(this);
  // Reflect compares the i-th item with ScaleKind(i), so this list must stay in the order of the
  // enum's values; reordering it would check the wrong item.
  const std::pair<ScaleKind, std::pair<const char*, QString>> scaleItems[] = {
      {ScaleKind::kLinear, {"linearScaleAction", UiText::tr("&Linear")}},
      {ScaleKind::kLog, {"logScaleAction", UiText::tr("L&ogarithmic (dB)")}},
      {ScaleKind::kGamma, {"gammaScaleAction", UiText::tr("&Power law (gamma)")}}};
  for (const auto& [kind, item] : scaleItems) {
    QAction* action = CheckableItem(scaleMenu, scales, item.first, item.second);
    // The lambda copies kind, because the array it comes from lives only until the constructor
    // returns.
    connect(action, &QAction::triggered, this, [this, kind = kind] {
      // Only the kind is replaced, so the dB range and gamma already set are kept.
      IntensityScale scale = viewer_.Scale();
      scale.kind = kind;
      viewer_.SetScale(scale);
    });
    scaleActions_.push_back(action);
  }
  scaleMenu->addSeparator();
  QAction* range = scaleMenu->addAction(UiText::tr("&Range in dB…"));
  range->setObjectName("dbRangeAction");
  connect(range, &QAction::triggered, this, &DisplayOptions::AskForRange);
  QAction* gamma = scaleMenu->addAction(UiText::tr("&Gamma…"));
  gamma->setObjectName("gammaAction");
  connect(gamma, &QAction::triggered, this, &DisplayOptions::AskForGamma);

  QMenu* unitMenu = optionsMenu->addMenu(UiText::tr("Phase &units"));
  unitMenu->setObjectName("phaseUnitMenu");
  auto* units = new QActionGroup(this);
  // As with the scales, Reflect matches the i-th item to PhaseUnit(i), so this order must follow
  // the enum.
  const std::pair<PhaseUnit, std::pair<const char*, QString>> unitItems[] = {
      {PhaseUnit::kRadians, {"radiansAction", UiText::tr("&Radians (-pi, pi]")}},
      {PhaseUnit::kDegrees, {"degreesAction", UiText::tr("&Degrees (-180, 180]")}},
      {PhaseUnit::kSteps, {"legacyStepsAction", UiText::tr("&Legacy steps (pi/120)")}}};
  for (const auto& [unit, item] : unitItems) {
    QAction* action = CheckableItem(unitMenu, units, item.first, item.second);
    connect(action, &QAction::triggered, this, [this, unit = unit] { viewer_.SetPhaseUnit(unit); });
    unitActions_.push_back(action);
  }
  Reflect();
}

void DisplayOptions::AskForRange() {
  bool ok = false;
  // The range is asked in whole decibels, starting at the current value and limited to
  // kDbRangeMin..kDbRangeMax; Cancel leaves the scale as it was.
  const double range = QInputDialog::getDouble(
      dialogParent_, UiText::tr("Intensity scale"), UiText::tr("Decibels below the peak:"),
      viewer_.Scale().dbRange, kDbRangeMin, kDbRangeMax, 0, &ok);
  if (!ok) return;
  IntensityScale scale = viewer_.Scale();
  scale.dbRange = range;
  viewer_.SetScale(scale);
}

void DisplayOptions::AskForGamma() {
  bool ok = false;
  // The gamma takes two decimals within kGammaMin..kGammaMax; Cancel leaves the scale as it was.
  const double gamma = QInputDialog::getDouble(dialogParent_, UiText::tr("Intensity scale"),
                                               UiText::tr("Power of the intensity:"),
                                               viewer_.Scale().gamma, kGammaMin, kGammaMax, 2, &ok);
  if (!ok) return;
  IntensityScale scale = viewer_.Scale();
  scale.gamma = gamma;
  viewer_.SetScale(scale);
}

void DisplayOptions::Reflect() {
  const auto check = [](QAction* action, bool on) {
    // Items that are already right are left alone. The blocker keeps setChecked from emitting the
    // action's signals while the menu is only being brought in line with the viewer.
    if (action->isChecked() == on) return;
    const QSignalBlocker block(action);
    action->setChecked(on);
  };
  for (std::size_t i = 0; i < scaleActions_.size(); ++i)
    check(scaleActions_[i], viewer_.Scale().kind == ScaleKind(i));
  for (std::size_t i = 0; i < unitActions_.size(); ++i)
    check(unitActions_[i], viewer_.PhaseUnits() == PhaseUnit(i));
  const PhaseUnit unit = viewer_.PhaseUnits();
  // Legacy steps are whole numbers, so only radians and degrees take decimals.
  phaseBox_->SetTakesDecimals(unit != PhaseUnit::kSteps);
  const QString label = unit == PhaseUnit::kSteps     ? UiText::tr("Pi/120 Rad")
                        : unit == PhaseUnit::kDegrees ? UiText::tr("degrees")
                                                      : UiText::tr("radians");
  // The label may be absent, and its text is set only when it differs.
  if (unitLabel_ && unitLabel_->text() != label) unitLabel_->setText(label);
}

}  // namespace orvanel
