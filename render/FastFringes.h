#pragma once
// The hologram's grey level without a cosine per pixel, and why it is the same level.
//
// The hologram shows Round(63.75 (1 + a^2 + 2a cos(phi - psi))) with phi the sample's phase and
// psi the reference wave's phase at the pixel, psi = x kx + y ky. Each pixel's cos(phi - psi)
// is taken here from the cosines and sines of phi (256 phase bytes), of x kx (one per column)
// and of y ky (one per row) by the angle-sum rules. That value differs from the C library's
// cos(phi - psi) in the last bits only, and mostly because phi - psi is itself rounded before
// the library sees it; FringeCosineError bounds the difference. A level computed with it
// rounds to the same grey wherever it lies farther than kLevelMargin from a half; the few that
// do not are computed the direct way.

#include <cmath>
#include <cstdint>

#include "model/Types.h"

namespace orvanel {

// Largest |phi - psi| the fast levels are used for; beyond it every level is computed the
// direct way. The program's tilts (50 fringes across 256 pixels) stay below 650.
inline constexpr double kFastFringeArgumentLimit = 2048.0;

// A bound on |FringeCosine(...) - cos(phi - psi)|, both evaluated in double, for
// |phi|, |psi|, |phi - psi| below kFastFringeArgumentLimit: the library evaluates the cosine of
// phi - psi rounded twice (the sum x kx + y ky, then the difference), each rounding at most
// half a unit in the last place of a number below 2048, 2^-43; the library's own cosines and
// sines are within one unit of 2^-53, and the angle-sum rules add a few such units.
inline constexpr double kFringeCosineErrorBound = 3.0e-13;

// Distance from a rounding half below which a fast level is recomputed the direct way. The
// fast level is off by at most 127.5 times the cosine's error, plus a few units in the last
// place of 255 for the order of the operations.
inline constexpr double kLevelMargin = 1.0e-9;
static_assert(kLevelMargin > 127.5 * kFringeCosineErrorBound + 1.0e-12);

// cos(phi - psi) from the cosines and sines of phi and psi.
inline double FringeCosine(double cosPhi, double sinPhi, double cosPsi, double sinPsi) {
  return cosPhi * cosPsi + sinPhi * sinPsi;
}

// cos and sin of x kx + y ky from those of x kx and of y ky.
inline double CosOfSum(double cosA, double sinA, double cosB, double sinB) {
  return cosA * cosB - sinA * sinB;
}
inline double SinOfSum(double cosA, double sinA, double cosB, double sinB) {
  return sinA * cosB + cosA * sinB;
}

// The level before rounding, 63.75 (1 + a^2) + 127.5 a c, with the amplitude's two terms
// looked up: base = 63.75 (1 + a^2), gain = 127.5 a.
inline double FastFringeLevel(double base, double gain, double cosine) {
  return base + gain * cosine;
}

// The grey of a fast level when it is far enough from every half, else -1. For such a level
// the integer part of level + 1/2 is the nearest integer, as Round would give it.
inline int SettledLevel(double level) {
  const double shifted = level + 0.5;
  const int whole = static_cast<int>(shifted);
  const double fraction = shifted - whole;
  return fraction > kLevelMargin && fraction < 1.0 - kLevelMargin ? whole : -1;
}

}  // namespace orvanel
