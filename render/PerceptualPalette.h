#pragma once
// The perceptual palettes of the phase and complex views. The phase palette is a circle in
// CIELAB at constant lightness L*: every phase is as light as every other, and equal turns of the
// phase are equal colour differences (the chords of a circle), so that the eye sees no edge the
// field does not have. The circle is the largest one about its centre that sRGB can show. The
// complex palette darkens each of its colours towards black with the amplitude, keeping the
// chromaticity (a scaling of linear light) and making L* proportional to the amplitude's level.
// Both are computed on first use and read-only afterwards.

#include <array>

#include "render/ColourTables.h"
#include "render/Raster.h"

namespace orvanel {

// The circle: its lightness and its centre in the a*b* plane (D65 white, sRGB primaries).
inline constexpr double kCyclicLightness = 62.0;
inline constexpr double kCyclicCentreA = 10.0;
inline constexpr double kCyclicCentreB = 10.0;

// cyclic[p]: the colour of phase step p (hue angle 2 pi p / 240 about the centre, from +a*).
using CyclicPalette = std::array<Rgb, kPhaseSteps>;
// complex[level][p]: the colour of phase p at lightness L* = kCyclicLightness * level / 255;
// row 255 is the cyclic palette.
using ComplexPalette = std::array<std::array<Rgb, kPhaseSteps>, kAmplitudeLevels>;

struct PerceptualPalettes {
  double radius;  // the circle's chroma about its centre
  CyclicPalette cyclic;
  ComplexPalette complex;
};

// The program's one set, built on first use.
const PerceptualPalettes& SharedPerceptualPalettes();

}  // namespace orvanel
