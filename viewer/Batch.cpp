/*
 * Replays a window session on a viewer. SetBoxes sets the boxes before a load. Then RunSteps
 * checks the view, applies each phase value in order and runs the frames, asking carryOn before
 * each. VortexCsv writes the vortices shown.
 */
#include "viewer/Batch.h"

#include "analysis/Vortices.h"
#include "viewer/InputVortices.h"

namespace orvanel {

double InThousandths(double value) { return static_cast<double>(Round(value * 1000.0)) / 1000.0; }

void SetBoxes(Viewer& viewer, const BatchSteps& steps) {
  viewer.PresetBoxes(steps.re2, steps.im2);
  viewer.SetHolX(steps.holX);
  viewer.SetHolY(steps.holY);
  viewer.SetScale(steps.scale);
  // --apply and apply= are phase steps, as the box always took them.
  viewer.SetPhaseUnit(PhaseUnit::kSteps);
}

bool RunSteps(Viewer& viewer, const BatchSteps& steps, const std::function<bool()>& carryOn) {
  viewer.CheckView(steps.view);
  for (int n : steps.applies) {
    // Stopping before the first apply still leaves the view checked.
    if (carryOn && !carryOn()) return false;
    viewer.SetPhaseBoxValue(n);
    viewer.ApplyPhaseOffset();
  }
  for (int i = 0; i < steps.frames; ++i) {
    if (carryOn && !carryOn()) return false;
    viewer.AnimationTick();
  }
  return true;
}

std::string VortexCsv(Viewer& viewer) { return VortexCsv(ShownVortices(viewer)); }

}  // namespace orvanel
