// The vortex finder against one intensity redraw, both on the same field of six vortices: the
// finder runs beside the pictures and should cost less than drawing one.

#include <benchmark/benchmark.h>

#include <memory>

#include "analysis/Vortices.h"
#include "cli/fieldgen/FieldModel.h"
#include "field/FieldStore.h"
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
  store->LastCol = kFieldSize - 1;
  store->LastRow = kFieldSize - 1;
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store->FieldMap[x][y] = fieldgen::ToSample(model.At(x, y), largest);
  BuildLegend(store->LegendMap);
  return store;
}

void BM_FindVortices(benchmark::State& state) {
  auto store = SixVortexStore();
  for (auto _ : state) {
    std::vector<Vortex> found = FindVortices(store->FieldMap, store->LastCol, store->LastRow);
    benchmark::DoNotOptimize(found.data());
    benchmark::ClobberMemory();
  }
  state.counters["vortices"] =
      double(FindVortices(store->FieldMap, store->LastCol, store->LastRow).size());
}

void BM_IntensityRedraw(benchmark::State& state) {
  auto store = SixVortexStore();
  auto rasters = std::make_unique<RasterSet>();
  const ViewSettings settings;
  for (auto _ : state) {
    DrawView(View::Intensity, *store, *rasters, settings);
    benchmark::DoNotOptimize(rasters->MainRaster.pixels.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_FindVortices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntensityRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvanel
