#pragma once
// How a magnitude becomes a grey level: the intensity scales. The linear scale is the intensity
// view as it always was (from the amplitude bytes); the logarithmic and power-law scales read
// each sample's magnitude in single precision, so that a far field or a speckle pattern shows
// its faint parts in more than the 48 dB that an 8-bit amplitude resolves.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanel {

enum class ScaleKind { kLinear, kLog, kGamma };

inline constexpr double kDbRangeDefault = 40.0;
inline constexpr double kDbRangeMin = 10.0;
inline constexpr double kDbRangeMax = 120.0;
inline constexpr double kGammaDefault = 0.5;
inline constexpr double kGammaMin = 0.1;
inline constexpr double kGammaMax = 10.0;

struct IntensityScale {
  ScaleKind kind = ScaleKind::kLinear;
  double dbRange = kDbRangeDefault;  // the log scale's black lies this far below the peak
  double gamma = kGammaDefault;      // the power law's exponent
  friend bool operator==(const IntensityScale&, const IntensityScale&) = default;
};

// linear, log, gamma: the names orvanel-render --scale and orvanel.render's scale take.
std::string_view ScaleName(ScaleKind kind);
std::optional<ScaleKind> ScaleFromName(std::string_view name);

// The grey of an intensity, given as the fraction I / Imax of the peak (0..1):
// - linear: Round(255 f);
// - log: Round(255 (1 + 10 log10 f / range)), clipped to 0..255 (f = 0 is black);
// - gamma: Round(255 f^gamma).
std::uint8_t IntensityGrey(double fraction, const IntensityScale& scale);

// The level of an amplitude, given as the fraction a / amax of the peak: its intensity's level
// on the log scale (the same decibels), the amplitude itself (linear) or raised to gamma. The
// amplitude-phase views take their lightness from it.
std::uint8_t AmplitudeGrey(double fraction, const IntensityScale& scale);

}  // namespace orvanel
