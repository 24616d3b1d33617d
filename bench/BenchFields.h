#pragma once
// Fields that several benchmarks measure on.

#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "field/ComplexField.h"

namespace orvanel {

// Gaussian noise, as NumPy's random fields are: both components standard normal.
inline std::vector<std::complex<double>> GaussianSamples(std::size_t count) {
  std::mt19937_64 random(7);
  std::normal_distribution<double> normal;
  std::vector<std::complex<double>> values(count);
  for (auto& z : values) z = {normal(random), normal(random)};
  return values;
}

// A rows x cols array of complex128 in C order, over values.
inline ArrayView COrderView(const std::vector<std::complex<double>>& values, std::uint64_t rows,
                            std::uint64_t cols) {
  ArrayView view;
  view.data = values.data();
  view.rows = rows;
  view.cols = cols;
  view.rowStride = std::int64_t(cols * sizeof(std::complex<double>));
  view.colStride = sizeof(std::complex<double>);
  return view;
}

}  // namespace orvanel
