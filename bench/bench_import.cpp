// Import of a full 256 x 256 field from two text tables of 17-digit numbers, against NumPy's
// loadtxt reading the same two tables when NumPy is installed. The tables are written into a
// temporary folder on first use and removed at exit.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchSupport.h"
#include "formats/tables/ReImImport.h"

namespace {

// Times np.loadtxt of both tables at its best: one warm-up, then the best of five runs, in
// seconds of wall clock and of processor time (the second is steadier on a busy machine).
constexpr const char* kLoadtxtScript = R"(import sys, time
try:
    import numpy as np
except ImportError:
    sys.exit(3)
re_name, im_name = sys.argv[1], sys.argv[2]
np.loadtxt(re_name); np.loadtxt(im_name)
wall = cpu = float("inf")
for _ in range(5):
    start, start_cpu = time.perf_counter(), time.process_time()
    np.loadtxt(re_name); np.loadtxt(im_name)
    wall = min(wall, time.perf_counter() - start)
    cpu = min(cpu, time.process_time() - start_cpu)
print(wall, cpu)
)";

class BenchTables {
 public:
  BenchTables() {
    picked_ = folder_.File("field.Re");
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> value(-0.7, 0.7);
    Write(orvanel::ReplaceExtension(picked_, ".re"), random, value);
    Write(orvanel::ReplaceExtension(picked_, ".im"), random, value);
    std::ofstream(folder_.File("loadtxt.py")) << kLoadtxtScript;
  }

  const std::string& Picked() const { return picked_; }

  struct Seconds {
    double wall = -1.0;  // negative when NumPy cannot be run
    double cpu = -1.0;
  };

  // Seconds for NumPy to read both tables, measured once.
  const Seconds& Loadtxt() {
    if (!loadtxtMeasured_) {
      loadtxtMeasured_ = true;
      double measured[2];
      if (orvanel::RunNumpyScript(folder_.File("loadtxt.py"),
                                  {orvanel::ReplaceExtension(picked_, ".re"),
                                   orvanel::ReplaceExtension(picked_, ".im")},
                                  2, measured))
        loadtxt_ = {measured[0], measured[1]};
    }
    return loadtxt_;
  }

 private:
  // 256 lines of 256 numbers with CR LF line ends.
  static void Write(const std::string& path, std::mt19937_64& random,
                    std::uniform_real_distribution<double>& value) {
    std::ofstream out(path, std::ios::binary);
    char number[40];
    for (int row = 0; row < orvanel::kFieldSize; ++row) {
      for (int column = 0; column < orvanel::kFieldSize; ++column) {
        std::snprintf(number, sizeof number, "%.17f", value(random));
        out << number << (column + 1 < orvanel::kFieldSize ? " " : "");
      }
      if (row + 1 < orvanel::kFieldSize) out << "\r\n";
    }
  }

  orvanel::TempFolder folder_;
  std::string picked_;
  Seconds loadtxt_;
  bool loadtxtMeasured_ = false;
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

BenchTables& Tables() {
  static BenchTables tables;
  return tables;
}

void BM_ImportReImFiles(benchmark::State& state) {
  BenchTables& tables = Tables();
  auto loaded = std::make_unique<orvanel::LoadedField>();
  const auto start = std::chrono::steady_clock::now();
  const double startCpu = ProcessCpuSeconds();
  for (auto _ : state) {
    if (const orvanel::Status read = orvanel::ReadReImFiles(tables.Picked(), loaded.get()); !read) {
      state.SkipWithError(read.Message().c_str());
      return;
    }
    benchmark::DoNotOptimize(loaded->samples);
  }
  const double iterations = double(state.iterations());
  const double ours =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / iterations;
  const double oursCpu = (ProcessCpuSeconds() - startCpu) / iterations;
  if (loaded->lastCol != orvanel::kFieldSize - 1 || loaded->lastRow != orvanel::kFieldSize - 1) {
    state.SkipWithError("the tables did not fill the field");
    return;
  }
  const BenchTables::Seconds& numpy = tables.Loadtxt();
  if (numpy.wall > 0.0) {
    state.counters["numpy_loadtxt_s"] = numpy.wall;
    state.counters["numpy_over_ours"] = numpy.wall / ours;
    state.counters["numpy_over_ours_cpu"] = numpy.cpu / oursCpu;
  } else {
    state.SetLabel("NumPy not available: no loadtxt comparison");
  }
}
BENCHMARK(BM_ImportReImFiles)->Unit(benchmark::kMillisecond);

}  // namespace
