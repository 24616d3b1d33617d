// The vortex finder against one intensity redraw, both on the same field of six vortices: the
// finder runs beside the pictures and should cost less than drawing one.

#include <benchmark/benchmark.h>

#include <complex>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Vortices.h"
#include "bench/BenchSupport.h"
#include "cli/orvanel-field/FieldModel.h"
#include "formats/ArrayView.h"
#include "model/FieldStore.h"
#include "model/Legend.h"
#include "model/SampleConversion.h"
#include "render/Raster.h"
#include "render/Views.h"

namespace orvanel {
namespace {

std::unique_ptr<FieldStore> SixVortexStore() {
  fieldgen::FieldDescription description;
  description.beam = fieldgen::Beam::kVortices;
  description.waist = 0.3;
  description.vortices = {{0.3, 0.35, 1},  {0.5, 0.3, -1}, {0.7, 0.35, 1},
                          {0.3, 0.65, -1}, {0.5, 0.7, 1},  {0.7, 0.65, 1}};
  const fieldgen::FieldModel model(description);
  const double largest = model.MaxMagnitude();
  auto store = std::make_unique<FieldStore>();
  store->lastCol = kFieldSize - 1;
  store->lastRow = kFieldSize - 1;
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store->fieldMap[x][y] = fieldgen::ToSample(model.At(x, y), largest);
  BuildLegend(store->legendMap);
  return store;
}

void BM_FindVortices(benchmark::State& state) {
  auto store = SixVortexStore();
  for (auto _ : state) {
    std::vector<Vortex> found = FindVortices(store->fieldMap, store->lastCol, store->lastRow);
    benchmark::DoNotOptimize(found.data());
    benchmark::ClobberMemory();
  }
  state.counters["vortices"] =
      double(FindVortices(store->fieldMap, store->lastCol, store->lastRow).size());
}

void BM_IntensityRedraw(benchmark::State& state) {
  auto store = SixVortexStore();
  auto rasters = std::make_unique<RasterSet>();
  const ViewSettings settings;
  for (auto _ : state) {
    DrawView(View::Intensity, *store, *rasters, settings);
    benchmark::DoNotOptimize(rasters->field.pixels.data());
    benchmark::ClobberMemory();
  }
}

// Gaussian noise, as NumPy's random fields are: a vortex in about every fifth cell and dark
// samples everywhere, so that the lists of vortices and of dark runs grow long.
void BM_FindVorticesInNoise(benchmark::State& state) {
  const auto values = GaussianSamples(std::size_t(kFieldSize) * kFieldSize);
  const ArrayView view = COrderView(values, kFieldSize, kFieldSize);
  auto loaded = std::make_unique<LoadedField>();
  if (!ReadArrayView(view, "noise", loaded.get())) std::abort();
  for (auto _ : state) {
    std::vector<Vortex> found = FindVortices(loaded->samples, kFieldSize - 1, kFieldSize - 1);
    benchmark::DoNotOptimize(found.data());
    benchmark::ClobberMemory();
  }
  state.counters["vortices"] =
      double(FindVortices(loaded->samples, kFieldSize - 1, kFieldSize - 1).size());
}

BENCHMARK(BM_FindVortices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindVorticesInNoise)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntensityRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvanel
