// One full redraw of each view on a 256 x 256 field of varied samples, plus the legend, against
// NumPy's vectorised intensity of the same amplitudes and phases when NumPy is installed:
// z = A exp(i phi), then |z|^2 / 255 rounded to 8-bit levels. Both are the best of many runs,
// so that a busy machine shows in neither; over_numpy is ours over NumPy's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "field/FieldStore.h"
#include "render/ColourTables.h"
#include "render/Views.h"

namespace orvanel {
namespace {

std::uint8_t VariedAmplitude(int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 3); }
std::uint8_t VariedPhase(int x, int y) {
  return static_cast<std::uint8_t>((x + y * 17) % kPhaseSteps);
}

std::unique_ptr<FieldStore> FullVariedStore() {
  auto store = std::make_unique<FieldStore>();
  store->LastCol = kFieldSize - 1;
  store->LastRow = kFieldSize - 1;
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store->FieldMap[x][y] = {VariedAmplitude(x, y), VariedPhase(x, y)};
  BuildLegend(store->LegendMap);
  return store;
}

// The same field built in NumPy; the best of 200 runs of the intensity, in seconds.
constexpr const char* kIntensityScript = R"(import sys, time
try:
    import numpy as np
except ImportError:
    sys.exit(3)
x, y = np.meshgrid(np.arange(256), np.arange(256), indexing="ij")
a = ((x * 7 + y * 3) % 256).astype(np.uint8)
p = ((x + y * 17) % 240).astype(np.uint8)
best = float("inf")
for _ in range(200):
    start = time.perf_counter()
    z = a * np.exp(1j * (p * (np.pi / 120)))
    levels = np.rint(np.abs(z) ** 2 / 255).astype(np.uint8)
    best = min(best, time.perf_counter() - start)
print(best)
)";

// NumPy's best time, measured once; negative when no python3 with NumPy can be run.
double NumpyIntensitySeconds() {
  static const double seconds = [] {
    const TempFolder folder;
    const std::string script = folder.File("intensity.py");
    std::ofstream(script) << kIntensityScript;
    double best = -1.0;
    return RunNumpyScript(script, {}, 1, &best) ? best : -1.0;
  }();
  return seconds;
}

// BM_Redraw/<view>: the view as orvanel-render --view names it, drawn from the same store.
void BM_Redraw(benchmark::State& state, View view) {
  auto store = FullVariedStore();
  auto rasters = std::make_unique<RasterSet>();
  ViewSettings settings;
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    settings.animStep = static_cast<std::uint8_t>((settings.animStep + 1) % 30);
    DrawView(view, *store, *rasters, settings, [] {});
    benchmark::DoNotOptimize(rasters->MainRaster.pixels.data());
    benchmark::ClobberMemory();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["best_us"] = best * 1e6;
  const double numpy = NumpyIntensitySeconds();
  if (numpy > 0.0) {
    state.counters["numpy_intensity_us"] = numpy * 1e6;
    state.counters["over_numpy"] = best / numpy;
  } else {
    state.SetLabel("NumPy not available: no comparison");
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
