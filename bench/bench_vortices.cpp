// The vortex finder: on the display grid against one intensity redraw (it runs beside the
// pictures and should cost less than drawing one), over a 4096 x 4096 complex64 speckle field
// against NumPy's plaquette count of the same array, and over an 8 GiB field read row by row,
// for the memory it takes; and orvanel-render --vortices as a whole process over .npy files of
// both, for its time and peak resident size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

#include "analysis/Vortices.h"
#include "bench/BenchSupport.h"
#include "cli/orvanel-field/FieldModel.h"
#include "formats/ArrayView.h"
#include "formats/numpy/NpyFile.h"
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
// samples everywhere, so that the lists of vortices grow long.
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

// A speckle field (random phases through a circular pupil, argv[2] samples per grain) made and
// saved by NumPy, which then counts the plaquette windings of it as well as it can: the angles
// once, every temporary an out= array made before the clock starts, the best of several warm
// runs. It prints its best time and its count.
constexpr const char* kSpeckleScript = R"(import sys, time
try:
    import numpy as np
except ImportError:
    sys.exit(3)
n, path, grain = 4096, sys.argv[1], float(sys.argv[2])
rng = np.random.default_rng(1)
f = np.fft.fftfreq(n) * n
pupil = (f[None, :] ** 2 + f[:, None] ** 2) <= (n / grain / 2) ** 2
z = np.fft.ifft2(pupil * np.exp(2j * np.pi * rng.random((n, n)))).astype(np.complex64)
z.tofile(path)
theta = np.empty((n, n), np.float32)
across = np.empty((n, n - 1), np.float32)
down = np.empty((n - 1, n), np.float32)
winding = np.empty((n - 1, n - 1), np.float32)
charged = np.empty((n - 1, n - 1), bool)
def wrap(d):
    np.add(d, np.pi, out=d)
    np.remainder(d, 2 * np.pi, out=d)
    np.subtract(d, np.pi, out=d)
best = float("inf")
for _ in range(5):
    start = time.perf_counter()
    np.arctan2(z.imag, z.real, out=theta)
    np.subtract(theta[:, 1:], theta[:, :-1], out=across)
    np.subtract(theta[1:, :], theta[:-1, :], out=down)
    wrap(across)
    wrap(down)
    np.add(down[:, :-1], across[1:, :], out=winding)
    np.subtract(winding, down[:, 1:], out=winding)
    np.subtract(winding, across[:-1, :], out=winding)
    np.greater(np.abs(winding, out=winding), np.pi, out=charged)
    count = np.count_nonzero(charged)
    best = min(best, time.perf_counter() - start)
print(best, count)
)";

struct Speckle {
  std::vector<std::complex<float>> values;
  double numpySeconds = -1.0;
  double numpyCount = 0.0;
};

// The field of the grain given, made once.
const Speckle& NumpySpeckle(int grain) {
  static std::map<int, Speckle> made;
  if (const auto it = made.find(grain); it != made.end()) return it->second;
  Speckle& s = made[grain];
  {
    const TempFolder folder;
    const std::string script = folder.File("speckle.py");
    const std::string data = folder.File("speckle.c8");
    std::ofstream(script) << kSpeckleScript;
    double printed[2] = {};
    if (!RunNumpyScript(script, {data, std::to_string(grain)}, 2, printed)) return s;
    std::ifstream in(data, std::ios::binary);
    s.values.resize(std::size_t(4096) * 4096);
    if (!in.read(reinterpret_cast<char*>(s.values.data()),
                 std::streamsize(s.values.size() * sizeof(std::complex<float>)))) {
      s.values.clear();
      return s;
    }
    s.numpySeconds = printed[0];
    s.numpyCount = printed[1];
  }
  return s;
}

// numpy_over_finder: NumPy's best time over the finder's, both warm, on the same array. The
// finder's time grows with the number of vortices (each is placed and looked at for cores),
// NumPy's does not: the argument is the grain, 6 samples about as in a speckle of 11000 vortices
// per 1024 x 1024 samples, 3 twice as dense as that. The array is in memory, so it is searched
// as orvanel.vortices searches one: in two bands at once.
void BM_FindVorticesInSpeckle(benchmark::State& state) {
  const Speckle& speckle = NumpySpeckle(int(state.range(0)));
  if (speckle.values.empty()) {
    state.SkipWithError("NumPy not available: no speckle field");
    return;
  }
  constexpr std::int64_t n = 4096;
  const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
    const std::complex<float>* from = speckle.values.data() + row * n;
    for (std::int64_t i = 0; i < n; ++i) out[i] = from[i];
    return true;
  };
  VortexFinder finder;
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    finder.Find(n, n, rows, {}, RowAccess::kConcurrent);
    benchmark::DoNotOptimize(finder.Found().data());
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["best_ms"] = best * 1e3;
  state.counters["vortices"] = double(finder.Found().size());
  state.counters["numpy_ms"] = speckle.numpySeconds * 1e3;
  state.counters["numpy_plaquettes"] = speckle.numpyCount;
  state.counters["numpy_over_finder"] = speckle.numpySeconds / best;
}

// Kibibytes of a line of /proc/self/status ("VmHWM:", "VmRSS:").
double StatusKib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size());
  return -1.0;
}

// 32768 x 32768 samples, as many as an 8 GiB complex64 .npy holds, made row by row:
// sin(2 pi x / 8192) + i sin(2 pi y / 8192), whose vortices lie where both vanish, 4096 samples
// apart. peak_mib is the most memory the search added to the process; the memory a search
// holds grows with the width of the field, not its height.
void BM_FindVorticesInRows(benchmark::State& state) {
  constexpr std::int64_t n = 32768;
  constexpr double kPeriod = 8192.0;
  std::vector<double> across(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i)
    across[std::size_t(i)] = std::sin(2.0 * kPi * (double(i) + 0.5) / kPeriod);
  const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
    const double down = std::sin(2.0 * kPi * (double(row) + 0.5) / kPeriod);
    for (std::int64_t i = 0; i < n; ++i) out[i] = {across[std::size_t(i)], down};
    return true;
  };
  for (auto _ : state) {
    // Writing 5 resets the peak to what the process holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = StatusKib("VmRSS:");
    std::vector<Vortex> found;
    const auto start = std::chrono::steady_clock::now();
    FindVortices(n, n, rows, {}, &found);
    state.counters["seconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = StatusKib("VmHWM:");
    state.counters["peak_mib"] = (peak - before) / 1024.0;
    state.counters["vortices"] = double(found.size());
  }
}

ProcessRun RunRender(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {kRenderProgram};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return RunProgram(words);
}

// Writes the values as a side x side complex64 .npy; with sparse, only the header and a hole of
// zeros the file system keeps no blocks for, with one bright sample at the centre.
bool WriteComplexNpy(const std::string& path, std::uint64_t side,
                     const std::vector<std::complex<float>>* values) {
  const std::vector<std::uint8_t> header = EncodeNpyHeader(side, side, "<c8", false);
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, header.data(), header.size()) == ssize_t(header.size());
  if (values == nullptr) {
    const float sample[2] = {1.0f, 0.5f};
    const off_t at = off_t(header.size() + 8 * ((side / 2) * side + side / 2));
    ok = ok && ::pwrite(fd, sample, sizeof sample, at) == sizeof sample &&
         ::ftruncate(fd, off_t(header.size() + 8 * side * side)) == 0;
  } else {
    const std::size_t bytes = values->size() * sizeof(std::complex<float>);
    ok = ok && ::write(fd, values->data(), bytes) == ssize_t(bytes);
  }
  return ::close(fd) == 0 && ok;
}

// orvanel-render --vortices over every sample of a .npy file, the file warm in the page cache:
// the median wall time of 3 runs and the largest peak resident size. Argument 0: the 4096 x 4096
// speckle of 6 samples a grain, against NumPy's plaquette count of the array in memory at its best
// (numpy_over_render: reading the file, drawing the picture and writing the list included);
// argument 1: a sparse 32768 x 32768 array, 8 GiB, for the memory (goal < 64 MiB), measured first.
void BM_VorticesOfNpyProcess(benchmark::State& state) {
  if (kRenderProgram == nullptr) {
    state.SkipWithError("built without orvanel-render");
    return;
  }
  const bool big = state.range(0) == 1;
  const Speckle* speckle = big ? nullptr : &NumpySpeckle(6);
  if (speckle != nullptr && speckle->values.empty()) {
    state.SkipWithError("NumPy not available: no speckle field");
    return;
  }
  const TempFolder folder;
  const std::string npy = folder.File("field.npy");
  if (!WriteComplexNpy(npy, big ? 32768 : 4096, big ? nullptr : &speckle->values)) {
    state.SkipWithError("cannot write the array");
    return;
  }
  const std::string csv = folder.File("v.csv");
  std::vector<double> walls;
  double peak = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      const ProcessRun run = RunRender({npy, "--vortices", csv});
      if (run.wall < 0) {
        state.SkipWithError("orvanel-render --vortices failed");
        return;
      }
      // The first run brings the file into the page cache.
      if (i > 0) walls.push_back(run.wall);
      peak = std::max(peak, run.peakMiB);
    }
  }
  std::sort(walls.begin(), walls.end());
  const double median = walls[walls.size() / 2];
  state.counters["render_ms"] = median * 1e3;
  // A child's peak counts the memory it shared with this process before it ran the program: the
  // speckle held here (128 MiB) would be counted, so only the big array's run, made before any
  // speckle is, gives it.
  if (big) state.counters["peak_mib"] = peak;
  std::ifstream listed(csv);
  double lines = -1.0;
  for (std::string line; std::getline(listed, line);) lines += 1.0;
  state.counters["vortices"] = lines;
  if (speckle != nullptr) {
    state.counters["numpy_ms"] = speckle->numpySeconds * 1e3;
    state.counters["numpy_over_render"] = speckle->numpySeconds / median;
  }
}

BENCHMARK(BM_FindVortices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindVorticesInNoise)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntensityRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindVorticesInSpeckle)->Arg(6)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindVorticesInRows)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_VorticesOfNpyProcess)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace orvanel
