// The new views (phase, complex, and the log and power-law scales of the intensity and yuv
// views) drawing a 1024 x 1024 grid of Gaussian speckle, against NumPy's intensity of a
// 1024 x 1024 complex array at its best (bench/numpy_baseline.py): the goal is at most a third
// of it. Ours is the best of many warm runs, the level tables kept from one redraw of the same
// field to the next as the window keeps them; cold_us is the first redraw on a scale never drawn
// before, which finds the scale's thresholds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "model/FieldStore.h"
#include "model/Legend.h"
#include "render/Views.h"

namespace orvanel {
namespace {

constexpr int kGrid = 1024;

// Complex Gaussian speckle on the grid: the magnitudes in single precision, the bytes from
// them as a load makes them.
std::unique_ptr<FieldStore> SpeckleStore() {
  auto store = std::make_unique<FieldStore>();
  store->fieldMap.Resize(kGrid, kGrid);
  store->magnitudes.Resize(kGrid, kGrid);
  store->lastCol = kGrid - 1;
  store->lastRow = kGrid - 1;
  const auto samples = GaussianSamples(std::size_t(kGrid) * kGrid);
  double peak = 0.0;
  for (const auto& z : samples) peak = std::max(peak, std::abs(z));
  for (int x = 0; x < kGrid; ++x)
    for (int y = 0; y < kGrid; ++y) {
      const std::complex<double> z = samples[std::size_t(x) * kGrid + std::size_t(y)];
      store->magnitudes[x][y] = float(std::abs(z));
      double phase = std::arg(z);
      if (phase < 0) phase += 2 * kPi;
      store->fieldMap[x][y] = {static_cast<std::uint8_t>(Round(255.0 * std::abs(z) / peak)),
                               static_cast<std::uint8_t>(int(Round(phase / (kPi / 120))) % 240)};
    }
  BuildLegend(store->legendMap);
  return store;
}

const NumpySeconds& Numpy1024() {
  static const NumpySeconds seconds = [] {
    NumpySeconds measured;
    return NumpyIntensity(kGrid, &measured) ? measured : NumpySeconds{};
  }();
  return seconds;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// BM_NewView1024/<view>/<scale>
void BM_NewView1024(benchmark::State& state, View view, ScaleKind kind) {
  static const std::unique_ptr<FieldStore> store = SpeckleStore();
  auto rasters = std::make_unique<RasterSet>();
  rasters->field.Resize(kGrid, kGrid);
  ViewSettings settings;
  settings.scale.kind = kind;
  // A scale of its own for the first, cold redraw: no table of it exists yet.
  static int fresh = 0;
  ++fresh;
  ViewSettings cold = settings;
  cold.scale.dbRange += 1e-9 * fresh;
  cold.scale.gamma += 1e-9 * fresh;
  auto start = std::chrono::steady_clock::now();
  DrawView(view, *store, *rasters, cold);
  const double coldSeconds = Seconds(start);
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    start = std::chrono::steady_clock::now();
    DrawView(view, *store, *rasters, settings);
    benchmark::DoNotOptimize(rasters->field.pixels.data());
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(start));
  }
  state.counters["best_us"] = best * 1e6;
  state.counters["cold_us"] = coldSeconds * 1e6;
  const double limit = MemcpySeconds(ViewTrafficBytes(
      std::size_t(kGrid) * kGrid, kind != ScaleKind::kLinear || view == View::Complex));
  state.counters["memory_limit_us"] = limit * 1e6;
  state.counters["over_memory"] = best / limit;
  const NumpySeconds& numpy = Numpy1024();
  if (numpy.reused > 0.0) {
    state.counters["numpy_intensity_us"] = numpy.reused * 1e6;
    state.counters["over_numpy"] = best / numpy.reused;
    state.counters["cold_over_numpy"] = coldSeconds / numpy.reused;
  } else {
    state.SetLabel("NumPy not available: no comparison");
  }
}

const bool kRegistered = [] {
  const std::pair<View, ScaleKind> cases[] = {
      {View::Phase, ScaleKind::kLinear},   {View::Complex, ScaleKind::kLinear},
      {View::Complex, ScaleKind::kLog},    {View::Complex, ScaleKind::kGamma},
      {View::Intensity, ScaleKind::kLog},  {View::Intensity, ScaleKind::kGamma},
      {View::YuvPalette, ScaleKind::kLog}, {View::YuvPalette, ScaleKind::kGamma}};
  for (const auto& [view, kind] : cases)
    benchmark::RegisterBenchmark(
        ("BM_NewView1024/" + std::string(ViewName(view)) + "/" + std::string(ScaleName(kind)))
            .c_str(),
        BM_NewView1024, view, kind)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
  return true;
}();

}  // namespace
}  // namespace orvanel
