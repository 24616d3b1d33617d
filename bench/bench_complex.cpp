// The conversion of complex samples to amplitude and phase: the fast way against the library's
// hypot and atan2 for every sample, on 256 x 256 Gaussian samples; and an array in memory read
// in place, or picked from a 2048 x 2048 one.

#include <benchmark/benchmark.h>

#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "formats/ArrayView.h"
#include "model/SampleConversion.h"

namespace orvanel {
namespace {

std::unique_ptr<ComplexGrid> GaussianGrid() {
  const auto values = GaussianSamples(std::size_t(kFieldSize) * kFieldSize);
  auto grid = std::make_unique<ComplexGrid>();
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      (*grid)[std::size_t(x)][std::size_t(y)] =
          values[std::size_t(y) * kFieldSize + std::size_t(x)];
  return grid;
}

template <bool kByLibrary>
void BM_FillFromComplex(benchmark::State& state) {
  const auto grid = GaussianGrid();
  const DisplayPicking picking = PickDisplay(kFieldSize, kFieldSize);
  auto loaded = std::make_unique<LoadedField>();
  for (auto _ : state) {
    const Status done = kByLibrary ? FillFromComplexByLibrary(*grid, picking, "z", loaded.get())
                                   : FillFromComplex(*grid, picking, "z", loaded.get());
    benchmark::DoNotOptimize(done.Ok());
    benchmark::ClobberMemory();
  }
}

void BM_ReadArrayView(benchmark::State& state) {
  const auto side = std::uint64_t(state.range(0));
  const auto values = GaussianSamples(side * side);
  const ArrayView view = COrderView(values, side, side);
  auto loaded = std::make_unique<LoadedField>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadArrayView(view, "z", loaded.get()).Ok());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_FillFromComplex<false>)->Name("BM_FillFromComplex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillFromComplex<true>)
    ->Name("BM_FillFromComplexByLibrary")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadArrayView)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvanel
