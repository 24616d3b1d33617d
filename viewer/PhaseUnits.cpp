#include "viewer/PhaseUnits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/Types.h"

namespace orvanel {

namespace {

constexpr int kHalfTurnSteps = kPhaseSteps / 2;
constexpr double kDegreesPerStep = 180.0 / kHalfTurnSteps;

// The step p as one in (-120, 120]: the angle in (-pi, pi].
int CentredSteps(int steps) {
  const int p = ((steps % kPhaseSteps) + kPhaseSteps) % kPhaseSteps;
  return p > kHalfTurnSteps ? p - kPhaseSteps : p;
}

std::string Formatted(const char* format, double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string_view PhaseUnitName(PhaseUnit unit) {
  switch (unit) {
    case PhaseUnit::kRadians:
      return "radians";
    case PhaseUnit::kDegrees:
      return "degrees";
    case PhaseUnit::kSteps:
      return "steps";
  }
  return "radians";
}

std::optional<PhaseUnit> PhaseUnitFromName(std::string_view name) {
  for (PhaseUnit unit : {PhaseUnit::kRadians, PhaseUnit::kDegrees, PhaseUnit::kSteps})
    if (PhaseUnitName(unit) == name) return unit;
  return std::nullopt;
}

std::string AngleTextOfSteps(int steps, PhaseUnit unit) {
  const int centred = CentredSteps(steps);
  if (unit == PhaseUnit::kDegrees) return Formatted("%.1f", centred * kDegreesPerStep);
  // 0.0005 rad is 0.02 of a step: three decimals read back as the same step.
  return Formatted("%.3f", centred * (kPi / kHalfTurnSteps));
}

std::string PhaseReadoutText(std::uint8_t phase, PhaseUnit unit) {
  switch (unit) {
    case PhaseUnit::kSteps:
      // A full turn is no phase at all: 239 steps round up to 120/60 Pi, which reads as 0.
      return std::to_string(Round(phase * 0.5) % 120) + "/60 Pi";
    case PhaseUnit::kDegrees:
      return AngleTextOfSteps(phase, unit) + "\u00B0";
    case PhaseUnit::kRadians:
      return AngleTextOfSteps(phase, unit) + " rad";
  }
  return {};
}

std::optional<int> StepsOfAngleText(const std::string& text, PhaseUnit unit) {
  if (text.empty() || unit == PhaseUnit::kSteps) return std::nullopt;
  // Digits, one point, a leading sign: no exponent, no blanks, nothing strtod would add.
  bool digits = false;
  bool point = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (!(i == 0 && (c == '-' || c == '+'))) {
      return std::nullopt;
    }
  }
  if (!digits || text.size() > 24) return std::nullopt;
  const double value = std::strtod(text.c_str(), nullptr);
  const double steps =
      unit == PhaseUnit::kDegrees ? value / kDegreesPerStep : value * (kHalfTurnSteps / kPi);
  // Reduced into one turn first, so that any number of turns is a step of the turn.
  const double turn = std::fmod(steps, double(kPhaseSteps));
  const long long whole = Round(turn);
  return int(((whole % kPhaseSteps) + kPhaseSteps) % kPhaseSteps);
}

}  // namespace orvanel
