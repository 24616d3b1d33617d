#include "viewer/Batch.h"

#include <charconv>

#include "analysis/Vortices.h"

namespace orvanel {

namespace {

std::string Thousandths(double value) {
  value = InThousandths(value);
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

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

std::string VortexCsv(Viewer& viewer) {
  std::string csv = "x,y,charge,map_x,map_y\n";
  for (const Vortex& v : viewer.FieldVortices()) {
    Vortex m = ToInputSamples(v, viewer.FieldScaleX(), viewer.FieldScaleY());
    // A region's own samples start at its corner.
    if (const auto corner = viewer.InputSampleAt(0, 0)) {
      m.x += double(corner->first);
      m.y += double(corner->second);
    }
    csv += Thousandths(v.x) + "," + Thousandths(v.y) + "," + std::to_string(v.charge) + "," +
           Thousandths(m.x) + "," + Thousandths(m.y) + "\n";
  }
  return csv;
}

}  // namespace orvanel
