// A display grid of 1024 x 1024 from a 20000 x 20000 region of the largest inputs: a 65535 x 65535
// map (8 GiB) and a 32768 x 32768 complex64 .npy (8 GiB), both sparse files whose picked rows are
// written with varied samples. Each run reads the picked samples of the region, converts them,
// commits them to a store and draws the intensity view: what the window does for a zoom or a pan.
// The yardstick is NumPy's intensity of a 1024 x 1024 complex array already in memory, at its best
// (bench/numpy_baseline.py); over_numpy is ours over it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "formats/map/MapFile.h"
#include "formats/numpy/NpyFile.h"
#include "model/SampleConversion.h"
#include "render/Views.h"
#include "viewer/FieldCommit.h"

namespace orvanel {
namespace {

namespace fs = std::filesystem;

constexpr int kGrid = 1024;
constexpr std::uint64_t kRegionAt = 10000;
constexpr std::uint64_t kRegionSide = 20000;

Viewport BigRegion() {
  Viewport viewport;
  viewport.gridWidth = kGrid;
  viewport.gridHeight = kGrid;
  viewport.region = {kRegionAt, kRegionAt, kRegionSide, kRegionSide};
  return viewport;
}

// A sparse file of side x side samples of sampleBytes after header, the region's picked rows
// written with varied bytes; the rest is a hole. Removed with its folder at exit.
class SparseInput {
 public:
  SparseInput(const std::string& name, const std::vector<std::uint8_t>& header, std::uint64_t side,
              std::size_t sampleBytes) {
    std::string pattern = (fs::temp_directory_path() / "orvanel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    path_ = (folder_ / name).string();
    const int fd = ::open(path_.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    bool ok = ::pwrite(fd, header.data(), header.size(), 0) == ssize_t(header.size()) &&
              ::ftruncate(fd, off_t(header.size() + side * side * sampleBytes)) == 0;
    std::vector<std::uint8_t> span(kRegionSide * sampleBytes);
    for (const std::uint64_t row : PickDisplay(side, side, BigRegion()).rowIndex) {
      for (std::size_t i = 0; i < span.size(); ++i)
        span[i] = static_cast<std::uint8_t>((row * 31 + i * 7) % (sampleBytes == 2 ? 240 : 97));
      const off_t at = off_t(header.size() + (row * side + kRegionAt) * sampleBytes);
      ok = ok && ::pwrite(fd, span.data(), span.size(), at) == ssize_t(span.size());
    }
    if (::close(fd) != 0 || !ok) std::abort();
  }
  ~SparseInput() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  fs::path folder_;
  std::string path_;
};

template <typename Read>
void MeasureViewport(benchmark::State& state, const Read& read) {
  auto loaded = std::make_unique<LoadedField>();
  auto store = std::make_unique<FieldStore>();
  auto rasters = std::make_unique<RasterSet>();
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (Status status = read(loaded.get()); !status) {
      state.SkipWithError(status.Message().c_str());
      return;
    }
    CommitLoadedField(*store, *rasters, *loaded);
    DrawView(View::Intensity, *store, *rasters, ViewSettings{}, [] {});
    benchmark::DoNotOptimize(rasters->field.pixels.data());
    benchmark::ClobberMemory();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["best_ms"] = best * 1e3;
  NumpySeconds numpy;
  if (NumpyIntensity(kGrid, &numpy)) {
    state.counters["numpy_ms"] = numpy.reused * 1e3;
    state.counters["over_numpy"] = best / numpy.reused;
  } else {
    state.SetLabel("NumPy not available: no comparison");
  }
}

void BM_ViewportOfBigMap(benchmark::State& state) {
  constexpr std::uint16_t kSide = 65535;
  const auto header = EncodeMapHeader({kSide, kSide});
  static const SparseInput map("big.apm", {header.begin(), header.end()}, kSide, kMapSampleBytes);
  MeasureViewport(state,
                  [](LoadedField* out) { return ReadMapFile(map.Path(), out, BigRegion()); });
}

void BM_ViewportOfBigNpy(benchmark::State& state) {
  constexpr std::uint64_t kSide = 32768;
  static const SparseInput npy("big.npy", EncodeNpyHeader(kSide, kSide, "<c8", false), kSide, 8);
  MeasureViewport(state,
                  [](LoadedField* out) { return ReadNpyFile(npy.Path(), out, BigRegion()); });
}

BENCHMARK(BM_ViewportOfBigMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewportOfBigNpy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvanel
