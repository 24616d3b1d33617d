#include "render/PerceptualPalette.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvanel {

namespace {

// CIE 1976 L*a*b* (CIE 15:2004) with the D65 white of sRGB, and the sRGB primaries and transfer
// function of IEC 61966-2-1.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;
constexpr double kDelta = 6.0 / 29.0;

struct Linear {
  double r, g, b;
};

double LabInverse(double t) {
  return t > kDelta ? t * t * t : 3.0 * kDelta * kDelta * (t - 4.0 / 29.0);
}

// Relative luminance Y of a lightness L*.
double LuminanceOf(double lightness) { return kWhiteY * LabInverse((lightness + 16.0) / 116.0); }

Linear LinearOfLab(double lightness, double a, double b) {
  const double fy = (lightness + 16.0) / 116.0;
  const double x = kWhiteX * LabInverse(fy + a / 500.0);
  const double y = kWhiteY * LabInverse(fy);
  const double z = kWhiteZ * LabInverse(fy - b / 200.0);
  return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
          -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
          0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

bool InGamut(const Linear& c) {
  return std::min({c.r, c.g, c.b}) >= 0.0 && std::max({c.r, c.g, c.b}) <= 1.0;
}

unsigned Encoded(double linear) {
  const double v = std::clamp(linear, 0.0, 1.0);
  const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  return static_cast<unsigned>(Round(255.0 * encoded));
}

Rgb RgbOf(const Linear& c) { return MakeRgb(Encoded(c.r), Encoded(c.g), Encoded(c.b)); }

double HueAngle(int step) { return 2.0 * kPi * step / kPhaseSteps; }

Linear CircleColour(double radius, double angle) {
  return LinearOfLab(kCyclicLightness, kCyclicCentreA + radius * std::cos(angle),
                     kCyclicCentreB + radius * std::sin(angle));
}

// Whether the whole circle, checked at four times the phase steps, lies inside sRGB.
bool CircleFits(double radius) {
  constexpr int kChecks = 4 * kPhaseSteps;
  for (int k = 0; k < kChecks; ++k)
    if (!InGamut(CircleColour(radius, 2.0 * kPi * k / kChecks))) return false;
  return true;
}

// The largest radius that fits, by bisection, less a hair so that no colour touches the edge.
double LargestRadius() {
  double fits = 0.0;
  double fails = 128.0;
  for (int i = 0; i < 40; ++i) {
    const double middle = 0.5 * (fits + fails);
    (CircleFits(middle) ? fits : fails) = middle;
  }
  return 0.99 * fits;
}

}  // namespace

const PerceptualPalettes& SharedPerceptualPalettes() {
  static const std::unique_ptr<const PerceptualPalettes> palettes = [] {
    auto p = std::make_unique<PerceptualPalettes>();
    p->radius = LargestRadius();
    const double fullLuminance = LuminanceOf(kCyclicLightness);
    std::array<Linear, kPhaseSteps> colours;
    for (int step = 0; step < kPhaseSteps; ++step) {
      colours[std::size_t(step)] = CircleColour(p->radius, HueAngle(step));
      p->cyclic[std::size_t(step)] = RgbOf(colours[std::size_t(step)]);
    }
    for (int level = 0; level < kAmplitudeLevels; ++level) {
      // Linear light times a factor keeps the chromaticity and scales Y, which alone sets L*.
      const double factor = level == kAmplitudeLevels - 1
                                ? 1.0
                                : LuminanceOf(kCyclicLightness * level / 255.0) / fullLuminance;
      for (int step = 0; step < kPhaseSteps; ++step) {
        const Linear& c = colours[std::size_t(step)];
        p->complex[std::size_t(level)][std::size_t(step)] =
            RgbOf({c.r * factor, c.g * factor, c.b * factor});
      }
    }
    return p;
  }();
  return *palettes;
}

}  // namespace orvanel
