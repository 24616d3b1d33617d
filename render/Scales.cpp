#include "render/Scales.h"

#include <algorithm>
#include <cmath>

#include "model/Types.h"

namespace orvanel {

namespace {

constexpr double kFullLevel = 255.0;

std::uint8_t Level(double level) {
  // NaN (0 / 0 never reaches here, but a caller's fraction might) goes to black too.
  if (!(level > 0.0)) return 0;
  return static_cast<std::uint8_t>(Round(std::min(level, kFullLevel)));
}

// The level of a fraction of the peak given in decibels below it (0 at the peak, negative below).
double DecibelLevel(double decibels, double range) { return kFullLevel * (1.0 + decibels / range); }

}  // namespace

std::string_view ScaleName(ScaleKind kind) {
  switch (kind) {
    case ScaleKind::kLinear:
      return "linear";
    case ScaleKind::kLog:
      return "log";
    case ScaleKind::kGamma:
      return "gamma";
  }
  return "linear";
}

std::optional<ScaleKind> ScaleFromName(std::string_view name) {
  for (ScaleKind kind : {ScaleKind::kLinear, ScaleKind::kLog, ScaleKind::kGamma})
    if (ScaleName(kind) == name) return kind;
  return std::nullopt;
}

std::uint8_t IntensityGrey(double fraction, const IntensityScale& scale) {
  if (!(fraction > 0.0)) return 0;
  switch (scale.kind) {
    case ScaleKind::kLinear:
      return Level(kFullLevel * fraction);
    case ScaleKind::kLog:
      return Level(DecibelLevel(10.0 * std::log10(fraction), scale.dbRange));
    case ScaleKind::kGamma:
      return Level(kFullLevel * std::pow(fraction, scale.gamma));
  }
  return 0;
}

std::uint8_t AmplitudeGrey(double fraction, const IntensityScale& scale) {
  if (!(fraction > 0.0)) return 0;
  if (scale.kind == ScaleKind::kLog)
    return Level(DecibelLevel(20.0 * std::log10(fraction), scale.dbRange));
  if (scale.kind == ScaleKind::kGamma) return Level(kFullLevel * std::pow(fraction, scale.gamma));
  return Level(kFullLevel * fraction);
}

}  // namespace orvanel
