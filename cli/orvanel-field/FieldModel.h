#pragma once
// Sample optical fields for trying the viewer: a Gaussian beam, Laguerre-Gauss beams and a
// Gaussian beam threaded by phase vortices, evaluated pixel by pixel so that maps of any size can
// be streamed to disk.

#include <complex>
#include <cstdint>
#include <vector>

#include "model/Types.h"

namespace orvanel::fieldgen {

// A phase vortex at a place of the picture given in fractions of its width and height (0..1);
// sign +1 turns the phase counter-clockwise on screen, -1 clockwise.
struct Vortex {
  double x = 0.5;
  double y = 0.5;
  int sign = 1;
};

enum class Beam { kGauss, kLaguerreGauss, kVortices };

struct FieldDescription {
  int width = 256;
  int height = 256;
  Beam beam = Beam::kGauss;
  int charge = 0;       // topological charge l of a Laguerre-Gauss beam
  int radialOrder = 0;  // p: the beam has p dark rings around its core
  std::vector<Vortex> vortices;
  double waist = 0.25;  // beam waist as a fraction of the larger side of the picture
};

class FieldModel {
 public:
  explicit FieldModel(const FieldDescription& description);

  const FieldDescription& Description() const { return description_; }
  // The unnormalised complex field at pixel (x, y).
  std::complex<double> At(int x, int y) const;
  // The largest magnitude over every pixel of the picture: a full pass over the field.
  double MaxMagnitude() const;

 private:
  std::complex<double> Position(int x, int y) const;
  std::complex<double> LaguerreGauss(std::complex<double> z) const;
  std::complex<double> Vortices(std::complex<double> z) const;

  FieldDescription description_;
  double unit_;  // pixels per unit length: the larger side of the picture
  std::vector<std::complex<double>> cores_;
};

// One map sample from a field value: amplitude scaled so that maxMagnitude gives 255, phase in
// steps of pi/120 reduced to 0..239. A zero magnitude gives amplitude 0 and phase 0.
ApSample ToSample(std::complex<double> value, double maxMagnitude);

}  // namespace orvanel::fieldgen
