#pragma once
// What several benchmarks share: a scratch folder, NumPy's own time run from a script, and the
// fields they measure on.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "formats/ArrayView.h"
#include "model/SampleConversion.h"

namespace orvanel {

// orvanel-render as built beside the benchmarks, when it is.
#ifdef ORVANEL_RENDER_EXE
inline constexpr const char* kRenderProgram = ORVANEL_RENDER_EXE;
#else
inline constexpr const char* kRenderProgram = nullptr;
#endif

// A run of a program in a process of its own.
struct ProcessRun {
  double wall = -1.0;    // seconds; negative when the run failed
  double cpu = -1.0;     // processor seconds, the program's and the system's for it
  double peakMiB = 0.0;  // the largest resident size it reached
};

// Runs the program (arguments[0], a path) with standard output to /dev/null; a failed run has
// negative times.
inline ProcessRun RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime), double(usage.ru_maxrss) / 1024};
}

// A scratch folder of the benchmark's own under parent, removed with all it holds.
class TempFolder {
 public:
  explicit TempFolder(
      const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::string pattern = (parent / "orvanel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs a Python script with NumPy on the given arguments (each quoted as a word) and reads the
// count positive numbers it prints into values. The python3 first on the path may be one
// without NumPy beside the system's own, so /usr/bin/python3 is tried next. With keepMemory the
// C library keeps the memory that NumPy frees for its next temporaries instead of handing out
// fresh pages (NumPy at its best). False when neither runs the script to its end with those
// numbers.
inline bool RunNumpyScript(const std::string& script, const std::vector<std::string>& arguments,
                           int count, double* values, bool keepMemory = true) {
  const std::string environment =
      keepMemory ? "MALLOC_MMAP_THRESHOLD_=100000000 MALLOC_TOP_PAD_=100000000 " : "";
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    std::string command = environment + python + " '" + script + "'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) continue;
    int read = 0;
    while (read < count && std::fscanf(pipe, "%lf", &values[read]) == 1 && values[read] > 0.0)
      ++read;
    if (pclose(pipe) == 0 && read == count) return true;
  }
  return false;
}

// NumPy's intensity of an n x n complex128 array (bench/numpy_baseline.py), the yardstick of the
// redraws: seconds per call at its best (warm, best of several runs, its temporaries in memory
// used before) and as the expression is written, whose temporaries are fresh pages. Measured
// once per n; false when no python3 with NumPy runs it.
struct NumpySeconds {
  double reused = -1.0;
  double fresh = -1.0;
};
inline bool NumpyIntensity(int n, NumpySeconds* seconds) {
  double measured[2];
  // The fresh figure needs the C library's own way with memory; the reused one keeps its
  // buffers itself.
  if (!RunNumpyScript(ORVANEL_BENCH_SOURCE_DIR "/numpy_baseline.py", {std::to_string(n)}, 2,
                      measured, false))
    return false;
  *seconds = {measured[0], measured[1]};
  return true;
}

// Gaussian noise, as NumPy's random fields are: both components standard normal.
inline std::vector<std::complex<double>> GaussianSamples(std::size_t count) {
  std::mt19937_64 random(7);
  std::normal_distribution<double> normal;
  std::vector<std::complex<double>> values(count);
  for (auto& z : values) z = {normal(random), normal(random)};
  return values;
}

// The memory-traffic limit of a pass that reads and writes bytes in all: the best time of a
// memcpy that moves as many (half read, half written), warm, in seconds.
inline double MemcpySeconds(std::size_t bytes) {
  const std::size_t half = std::max<std::size_t>(bytes / 2, 64);
  std::vector<unsigned char> from(half, 1), to(half, 0);
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < 200; ++run) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), half);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    from[std::size_t(run) % half] = static_cast<unsigned char>(run);
  }
  return best;
}

// The bytes a view's pass over n pixels must move at least: each pixel's sample (2 bytes) and,
// for the views on a log or power-law scale, its magnitude (4) read once, its colour (4) written.
inline std::size_t ViewTrafficBytes(std::size_t pixels, bool readsMagnitudes) {
  return pixels * (2 + (readsMagnitudes ? 4 : 0) + 4);
}

// A rows x cols array of complex128 in C order, over values.
inline ArrayView COrderView(const std::vector<std::complex<double>>& values, std::uint64_t rows,
                            std::uint64_t cols) {
  ArrayView view;
  view.data = values.data();
  view.rows = rows;
  view.cols = cols;
  view.rowStride = std::int64_t(cols * sizeof(std::complex<double>));
  view.colStride = sizeof(std::complex<double>);
  return view;
}

}  // namespace orvanel
