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

template <typename Draw>
void RunRedraw(benchmark::State& state, Draw draw) {
  auto store = FullVariedStore();
  for (auto _ : state) {
    draw(*store);
    benchmark::DoNotOptimize(store->MainRaster.pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_Intensity(benchmark::State& state) {
  RunRedraw(state, [](FieldStore& s) { DrawIntensity(s, true, true); });
}
void BM_Hologram(benchmark::State& state) {
  RunRedraw(state, [](FieldStore& s) { DrawHologram(s, 0, 20); });
}
void BM_PaletteRB(benchmark::State& state) {
  const ColourTables& tables = SharedColourTables();
  RunRedraw(state, [&tables](FieldStore& s) { DrawPalette(s, tables, Palette::RB); });
}
void BM_PaletteUV(benchmark::State& state) {
  const ColourTables& tables = SharedColourTables();
  RunRedraw(state, [&tables](FieldStore& s) { DrawPalette(s, tables, Palette::UV); });
}
void BM_PaletteYUV(benchmark::State& state) {
  const ColourTables& tables = SharedColourTables();
  RunRedraw(state, [&tables](FieldStore& s) { DrawPalette(s, tables, Palette::YUV); });
}
void BM_ZeroLines(benchmark::State& state) {
  RunRedraw(state, [](FieldStore& s) { DrawZeroLines(s, [] {}); });
}
void BM_AnimationFrame(benchmark::State& state) {
  RunRedraw(state, [](FieldStore& s) {
    s.AnimStep = static_cast<std::uint8_t>((s.AnimStep + 1) % 30);
    PaintAnimationFrame(s);
  });
}

BENCHMARK(BM_Intensity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hologram)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteRB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteUV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteYUV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZeroLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvanel
