#include "cli/orvanel-field/FieldModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvanel::fieldgen {

namespace {

// Generalised Laguerre polynomial L_p^a(t) by its three-term recurrence.
double Laguerre(int p, double a, double t) {
  double previous = 1.0;
  if (p == 0) return previous;
  double current = 1.0 + a - t;
  for (int k = 1; k < p; ++k) {
    const double next = ((2.0 * k + 1.0 + a - t) * current - (k + a) * previous) / (k + 1.0);
    previous = current;
    current = next;
  }
  return current;
}

}  // namespace

FieldModel::FieldModel(const FieldDescription& description)
    : description_(description),
      unit_(static_cast<double>(std::max(description.width, description.height))) {
  for (const Vortex& v : description_.vortices) {
    const double dx = (v.x * description_.width - 0.5 * description_.width) / unit_;
    const double dy = (v.y * description_.height - 0.5 * description_.height) / unit_;
    cores_.emplace_back(dy, dx);
  }
}

// The complex plane is laid on the picture so that the argument 0 points down from the centre
// and grows counter-clockwise on screen, as the phase of the legend does; a beam of charge +1
// then looks like the legend.
std::complex<double> FieldModel::Position(int x, int y) const {
  const double dx = (x + 0.5 - 0.5 * description_.width) / unit_;
  const double dy = (y + 0.5 - 0.5 * description_.height) / unit_;
  return {dy, dx};
}

std::complex<double> FieldModel::At(int x, int y) const {
  const std::complex<double> z = Position(x, y);
  switch (description_.beam) {
    case Beam::kLaguerreGauss:
      return LaguerreGauss(z);
    case Beam::kVortices:
      return Vortices(z);
    case Beam::kGauss:
      break;
  }
  return std::exp(-std::norm(z) / (description_.waist * description_.waist));
}

// (sqrt(2) r / w)^|l| L_p^|l|(2 r^2 / w^2) exp(-r^2 / w^2) exp(i l phi), the power and the
// Gaussian taken together as one exponential so that high charges far out give 0, not inf * 0.
std::complex<double> FieldModel::LaguerreGauss(std::complex<double> z) const {
  const int order = std::abs(description_.charge);
  const double rho2 = std::norm(z) / (description_.waist * description_.waist);
  double logRadial = -rho2;
  if (order > 0) {
    if (rho2 == 0.0) return 0.0;
    logRadial += 0.5 * order * std::log(2.0 * rho2);
  }
  const double radial = std::exp(logRadial) * Laguerre(description_.radialOrder, order, 2.0 * rho2);
  return std::polar(1.0, description_.charge * std::arg(z)) * radial;
}

// A Gaussian envelope times (z - z_k) for each vortex of sign +1 and its conjugate for sign -1:
// each factor carries one turn of phase around its core.
std::complex<double> FieldModel::Vortices(std::complex<double> z) const {
  std::complex<double> value = std::exp(-std::norm(z) / (description_.waist * description_.waist));
  for (std::size_t k = 0; k < cores_.size(); ++k) {
    const std::complex<double> d = z - cores_[k];
    value *= description_.vortices[k].sign < 0 ? std::conj(d) : d;
  }
  return value;
}

double FieldModel::MaxMagnitude() const {
  double largest = 0.0;
  for (int y = 0; y < description_.height; ++y)
    for (int x = 0; x < description_.width; ++x) largest = std::max(largest, std::abs(At(x, y)));
  return largest;
}

ApSample ToSample(std::complex<double> value, double maxMagnitude) {
  const double magnitude = std::abs(value);
  if (!(magnitude > 0.0) || !(maxMagnitude > 0.0)) return {};
  const long long amplitude = std::min(Round(255.0 * magnitude / maxMagnitude), 255LL);
  const double stepsPerRadian = kPhaseSteps / (2.0 * kPi);
  const long long steps = Round(std::arg(value) * stepsPerRadian);
  const long long phase = ((steps % kPhaseSteps) + kPhaseSteps) % kPhaseSteps;
  return {static_cast<std::uint8_t>(amplitude), static_cast<std::uint8_t>(phase)};
}

}  // namespace orvanel::fieldgen
