// One full redraw of each view on a 256 x 256 field of varied samples, plus the legend.

#include <benchmark/benchmark.h>

#include <memory>

#include "field/FieldStore.h"
#include "render/ColourTables.h"
#include "render/Views.h"

namespace orvanel {
namespace {

std::unique_ptr<FieldStore> FullVariedStore() {
  auto store = std::make_unique<FieldStore>();
  store->LastCol = kFieldSize - 1;
  store->LastRow = kFieldSize - 1;
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store->FieldMap[x][y] = {static_cast<std::uint8_t>(x * 7 + y * 3),
                               static_cast<std::uint8_t>((x + y * 17) % kPhaseSteps)};
  BuildLegend(store->LegendMap);
  return store;
}

// BM_Redraw/<view>: the view as orvanel-render --view names it, drawn from the same store.
void BM_Redraw(benchmark::State& state, View view) {
  auto store = FullVariedStore();
  auto rasters = std::make_unique<RasterSet>();
  ViewSettings settings;
  for (auto _ : state) {
    settings.animStep = static_cast<std::uint8_t>((settings.animStep + 1) % 30);
    DrawView(view, *store, *rasters, settings, [] {});
    benchmark::DoNotOptimize(rasters->MainRaster.pixels.data());
    benchmark::ClobberMemory();
  }
}

const bool kRegistered = [] {
  for (int i = 0; i < kViewCount; ++i) {
    const View view = View(i);
    benchmark::RegisterBenchmark(("BM_Redraw/" + std::string(ViewName(view))).c_str(), BM_Redraw,
                                 view)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace orvanel
