// One full redraw of each view on a 256 x 256 field of varied samples, plus the legend, against
// NumPy's vectorised intensity of a 256 x 256 complex array at its best (bench/numpy_baseline.py)
// when NumPy is installed. Both are the best of many warm runs, so that a busy machine shows in
// neither; over_numpy is ours over NumPy's, over_numpy_fresh ours over NumPy's with fresh pages
// for its temporaries (as the expression is written).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "model/FieldStore.h"
#include "model/Legend.h"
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
  store->lastCol = kFieldSize - 1;
  store->lastRow = kFieldSize - 1;
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store->fieldMap[x][y] = {VariedAmplitude(x, y), VariedPhase(x, y)};
  // Magnitudes finer than the bytes, as an array's load leaves them.
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store->magnitudes[x][y] = (VariedAmplitude(x, y) + 0.25f * float((x ^ y) & 3)) / 256.0f;
  BuildLegend(store->legendMap);
  return store;
}

// NumPy's figures, measured once; negative when no python3 with NumPy can be run.
const NumpySeconds& NumpyIntensitySeconds() {
  static const NumpySeconds seconds = [] {
    NumpySeconds measured;
    return NumpyIntensity(kFieldSize, &measured) ? measured : NumpySeconds{};
  }();
  return seconds;
}

// BM_Redraw/<view>: the view as orvanel-render --view names it, drawn from the same store;
// BM_Redraw/<view>/<scale>: with that intensity scale.
void BM_Redraw(benchmark::State& state, View view, ScaleKind scale) {
  auto store = FullVariedStore();
  auto rasters = std::make_unique<RasterSet>();
  ViewSettings settings;
  settings.scale.kind = scale;
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    settings.animStep = static_cast<std::uint8_t>((settings.animStep + 1) % 30);
    DrawView(view, *store, *rasters, settings, [] {});
    benchmark::DoNotOptimize(rasters->field.pixels.data());
    benchmark::ClobberMemory();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["best_us"] = best * 1e6;
  // How far from the memory traffic of its samples (and magnitudes) and pixels.
  const bool magnitudes = scale != ScaleKind::kLinear || view == View::Complex;
  const double limit =
      MemcpySeconds(ViewTrafficBytes(std::size_t(kFieldSize) * kFieldSize, magnitudes));
  state.counters["memory_limit_us"] = limit * 1e6;
  state.counters["over_memory"] = best / limit;
  const NumpySeconds& numpy = NumpyIntensitySeconds();
  if (numpy.reused > 0.0) {
    state.counters["numpy_intensity_us"] = numpy.reused * 1e6;
    state.counters["numpy_fresh_us"] = numpy.fresh * 1e6;
    state.counters["over_numpy"] = best / numpy.reused;
    state.counters["over_numpy_fresh"] = best / numpy.fresh;
  } else {
    state.SetLabel("NumPy not available: no comparison");
  }
}

const bool kRegistered = [] {
  for (const ViewEntry& entry : Views())
    benchmark::RegisterBenchmark(("BM_Redraw/" + std::string(entry.name)).c_str(), BM_Redraw,
                                 entry.view, ScaleKind::kLinear)
        ->Unit(benchmark::kMicrosecond);
  for (const View view : {View::Intensity, View::YuvPalette, View::Complex})
    for (const ScaleKind scale : {ScaleKind::kLog, ScaleKind::kGamma})
      benchmark::RegisterBenchmark(
          ("BM_Redraw/" + std::string(ViewName(view)) + "/" + std::string(ScaleName(scale)))
              .c_str(),
          BM_Redraw, view, scale)
          ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
}  // namespace orvanel
