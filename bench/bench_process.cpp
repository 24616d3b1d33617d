// Whole runs of the built orvanel-render, as a user starts it, against the yardsticks of the same
// machine at the same moment:
// - BM_RenderProcess: rendering a 256 x 256 map against `orvanel-render --help`, which starts
//   the same program with the same libraries and draws nothing (over_help, goal <= 1.5);
// - BM_BigMapProcess: rendering a 32768 x 32768 map (2 GiB, sparse) against `cat` of the same
//   file, both with the file in the page cache (cat_over_render, goal >= 20);
// - BM_BigNpyProcess: rendering a 32768 x 32768 complex64 .npy (8 GiB, sparse) against rendering
//   a 256 x 256 one (over_small, goal <= 2), with the peak resident size of the big one
//   (big_peak_mib, goal < 64), both files warm in the page cache;
// - BM_BigNpyProfileProcess: a profile of 10,000 samples corner to corner across the same 8 GiB
//   .npy against rendering it alone (over_render), with the profile's peak resident size
//   (profile_peak_mib, goal < 64): the profile reads only the rows the line crosses.
// The pictures are written into a folder in memory (/dev/shm) where there is one: every save is
// synced to its disk before it counts as done, and on a disk that sync alone (milliseconds on
// this machine's virtual disk) would be measured instead of the program.
// The runs alternate, and the figures are medians of wall time; the medians of the processor
// time (user + system, from wait4) are beside them. The files live in a temporary folder while
// the run lasts.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "formats/map/MapFile.h"
#include "formats/numpy/NpyFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using orvanel::TempFolder;

using orvanel::ProcessRun;
using orvanel::RunProgram;
constexpr const char* kRender = orvanel::kRenderProgram;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

fs::path OutputParent() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// A side x side map of varied samples; with sparse, only the header is written and the rest is
// a hole that reads as zeros.
bool WriteMap(const std::string& path, int side, bool sparse) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return false;
  const auto header = orvanel::EncodeMapHeader(
      {static_cast<std::uint16_t>(side), static_cast<std::uint16_t>(side)});
  bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  if (sparse) {
    ok = ok && ::ftruncate(fd, static_cast<off_t>(header.size() + 2ull * side * side)) == 0;
  } else {
    std::vector<std::uint8_t> row(2 * std::size_t(side));
    for (int r = 0; ok && r < side; ++r) {
      for (int c = 0; c < side; ++c) {
        row[2 * std::size_t(c)] = static_cast<std::uint8_t>(c * 7 + r * 3);
        row[2 * std::size_t(c) + 1] = static_cast<std::uint8_t>((c + r * 17) % 240);
      }
      ok = ::write(fd, row.data(), row.size()) == static_cast<ssize_t>(row.size());
    }
  }
  return ::close(fd) == 0 && ok;
}

// Runs the two commands alternately, runs times each after one unmeasured run of each.
bool Compare(benchmark::State& state, const std::vector<std::string>& ours,
             const std::vector<std::string>& yardstick, int runs, std::vector<ProcessRun>* oursRuns,
             std::vector<ProcessRun>* yardstickRuns) {
  if (RunProgram(ours).wall < 0 || RunProgram(yardstick).wall < 0) {
    state.SkipWithError(("cannot run " + ours[0]).c_str());
    return false;
  }
  for (int i = 0; i < runs; ++i) {
    oursRuns->push_back(RunProgram(ours));
    yardstickRuns->push_back(RunProgram(yardstick));
  }
  return true;
}

void Report(benchmark::State& state, const std::vector<ProcessRun>& ours,
            const std::vector<ProcessRun>& yardstick, const std::string& oursName,
            const std::string& yardstickName, bool yardstickOverOurs) {
  std::vector<double> oursWall, oursCpu, yardWall, yardCpu;
  for (const ProcessRun& r : ours) oursWall.push_back(r.wall), oursCpu.push_back(r.cpu);
  for (const ProcessRun& r : yardstick) yardWall.push_back(r.wall), yardCpu.push_back(r.cpu);
  const double ow = Median(oursWall), oc = Median(oursCpu);
  const double yw = Median(yardWall), yc = Median(yardCpu);
  state.counters[oursName + "_ms"] = ow * 1e3;
  state.counters[oursName + "_cpu_ms"] = oc * 1e3;
  state.counters[yardstickName + "_ms"] = yw * 1e3;
  state.counters[yardstickName + "_cpu_ms"] = yc * 1e3;
  const std::string ratio =
      yardstickOverOurs ? yardstickName + "_over_render" : "over_" + yardstickName;
  state.counters[ratio] = yardstickOverOurs ? yw / ow : ow / yw;
  state.counters[ratio + "_cpu"] = yardstickOverOurs ? yc / oc : oc / yc;
}

// False, with the benchmark skipped, where the build has no orvanel-render to run.
bool RenderBuilt(benchmark::State& state) {
  if (kRender == nullptr) state.SkipWithError("built without orvanel-render");
  return kRender != nullptr;
}

// orvanel-render of a side x side map (sparse: a header and a hole) against a yardstick, which
// is given the map's path: runs alternating runs of each.
struct Yardstick {
  const char* name;
  std::vector<std::string> (*command)(const std::string& map);
  int runs;
  bool overOurs;  // the ratio is the yardstick's time over ours, else ours over its
};

void RenderMapAgainst(benchmark::State& state, int side, bool sparse, const Yardstick& yardstick) {
  if (!RenderBuilt(state)) return;
  TempFolder folder;
  const TempFolder outputs(OutputParent());
  const std::string map = folder.File("map.apm");
  if (!WriteMap(map, side, sparse)) {
    state.SkipWithError("cannot write the map");
    return;
  }
  std::vector<ProcessRun> render, other;
  for (auto _ : state)
    if (!Compare(state, {kRender, map, "-o", outputs.File("x.bmp")}, yardstick.command(map),
                 yardstick.runs, &render, &other))
      return;
  Report(state, render, other, "render", yardstick.name, yardstick.overOurs);
}

void BM_RenderProcess(benchmark::State& state) {
  RenderMapAgainst(state, 256, false,
                   {"help",
                    [](const std::string&) {
                      return std::vector<std::string>{kRender, "--help"};
                    },
                    41, false});
}
BENCHMARK(BM_RenderProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

// 21 runs of each: single runs of either vary by a third on a busy virtual machine, and the
// medians of 7 moved by a quarter from one benchmark run to the next.
void BM_BigMapProcess(benchmark::State& state) {
  RenderMapAgainst(state, 32768, true,
                   {"cat",
                    [](const std::string& map) {
                      return std::vector<std::string>{"/bin/cat", map};
                    },
                    21, true});
}
BENCHMARK(BM_BigMapProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

// A rows x cols complex64 array in C order; sparse, only the header and a few samples are written
// (the rest reads as zeros), else every sample.
bool WriteNpy(const std::string& path, std::uint64_t side, bool sparse) {
  const std::vector<std::uint8_t> header = orvanel::EncodeNpyHeader(side, side, "<c8", false);
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  if (sparse) {
    // One bright sample at the picture's centre, so that the field is not all zero.
    const float sample[2] = {1.0f, 0.5f};
    const off_t at = off_t(header.size() + 8 * ((side / 2) * side + side / 2));
    ok = ok && ::pwrite(fd, sample, sizeof sample, at) == sizeof sample &&
         ::ftruncate(fd, off_t(header.size() + 8 * side * side)) == 0;
  } else {
    std::vector<float> row(2 * side);
    for (std::uint64_t r = 0; ok && r < side; ++r) {
      for (std::uint64_t c = 0; c < side; ++c) {
        row[2 * c] = float(c) - float(side) / 2;
        row[2 * c + 1] = float(r) - float(side) / 2;
      }
      ok = ::write(fd, row.data(), row.size() * sizeof(float)) ==
           static_cast<ssize_t>(row.size() * sizeof(float));
    }
  }
  return ::close(fd) == 0 && ok;
}

void BM_BigNpyProcess(benchmark::State& state) {
  if (!RenderBuilt(state)) return;
  TempFolder folder;
  const TempFolder outputs(OutputParent());
  const std::string big = folder.File("big.npy");
  const std::string small = folder.File("small.npy");
  if (!WriteNpy(big, 32768, true) || !WriteNpy(small, 256, false)) {
    state.SkipWithError("cannot write the arrays");
    return;
  }
  // The small array is in the page cache, having just been written; the big one is read once
  // through so that it is too, as a file that is looked at again and again is.
  if (RunProgram({"/bin/cat", big}).wall < 0) {
    state.SkipWithError("cannot read the big array");
    return;
  }
  std::vector<ProcessRun> bigRuns, smallRuns;
  for (auto _ : state)
    if (!Compare(state, {kRender, big, "-o", outputs.File("x.bmp")},
                 {kRender, small, "-o", outputs.File("y.bmp")}, 9, &bigRuns, &smallRuns))
      return;
  Report(state, bigRuns, smallRuns, "big", "small", false);
  double peak = 0.0;
  for (const ProcessRun& r : bigRuns) peak = std::max(peak, r.peakMiB);
  state.counters["big_peak_mib"] = peak;
}
BENCHMARK(BM_BigNpyProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BigNpyProfileProcess(benchmark::State& state) {
  if (!RenderBuilt(state)) return;
  TempFolder folder;
  const TempFolder outputs(OutputParent());
  const std::string big = folder.File("big.npy");
  if (!WriteNpy(big, 32768, true)) {
    state.SkipWithError("cannot write the array");
    return;
  }
  std::vector<ProcessRun> profileRuns, renderRuns;
  for (auto _ : state)
    if (!Compare(state,
                 {kRender, big, "--profile", "0,0,32767,32767", "--profile-samples", "10000",
                  "--profile-out", outputs.File("p.csv")},
                 {kRender, big, "-o", outputs.File("x.bmp")}, 9, &profileRuns, &renderRuns))
      return;
  Report(state, profileRuns, renderRuns, "profile", "render", false);
  double peak = 0.0;
  for (const ProcessRun& r : profileRuns) peak = std::max(peak, r.peakMiB);
  state.counters["profile_peak_mib"] = peak;
}
BENCHMARK(BM_BigNpyProfileProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Stacks of fields: frame 8 of a 16 x 8192 x 8192 complex64 stack (8 GiB, sparse) as a 3-D
// .npy and as a chunked HDF5 dataset (chunks of 1 x 256 x 256, only a few of them written),
// against a 256 x 256 field of the same container (over_small, goal <= 2), with the peak
// resident size of the big one (big_peak_mib, goal < 64; the HDF5 read runs in a child process,
// whose peak wait4 counts as well).
namespace stacks {

constexpr std::uint64_t kFrames = 16;
constexpr std::uint64_t kSide = 8192;

// A frames x side x side complex64 .npy in C order, sparse: the header, one sample of the middle
// frame.
bool WriteStackNpy(const std::string& path, std::uint64_t frames, std::uint64_t side) {
  const std::vector<std::uint8_t> header =
      orvanel::EncodeNpyHeader({frames, side, side}, "<c8", false);
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  const float sample[2] = {1.0f, 0.5f};
  const std::uint64_t frame = frames / 2;
  const off_t at = off_t(header.size() + 8 * ((frame * side + side / 2) * side + side / 2));
  ok = ok && ::pwrite(fd, sample, sizeof sample, at) == sizeof sample &&
       ::ftruncate(fd, off_t(header.size() + 8 * frames * side * side)) == 0;
  return ::close(fd) == 0 && ok;
}

// The same stack as a chunked HDF5 dataset /stack, written by h5py; false without it.
bool WriteStackHdf5(const std::string& path, std::uint64_t frames, std::uint64_t side) {
  const std::string script =
      "import sys, numpy as np, h5py\n"
      "n, s = int(sys.argv[2]), int(sys.argv[3])\n"
      "with h5py.File(sys.argv[1], 'w') as f:\n"
      "    d = f.create_dataset('stack', shape=(n, s, s), dtype=np.complex64,\n"
      "                         chunks=(1, min(s, 256), min(s, 256)))\n"
      "    d[n // 2, s // 2 : s // 2 + 64, s // 2 : s // 2 + 64] = 1 + 0.5j\n"
      "    d[0, :2, :2] = 1\n";
  const std::string command = "/usr/bin/python3 -c \"$ORVANEL_STACK_SCRIPT\" '" + path + "' " +
                              std::to_string(frames) + " " + std::to_string(side);
  ::setenv("ORVANEL_STACK_SCRIPT", script.c_str(), 1);
  return std::system(command.c_str()) == 0;
}

void BigStackAgainstSmall(benchmark::State& state, bool hdf5) {
  if (!RenderBuilt(state)) return;
  TempFolder folder;
  const TempFolder outputs(OutputParent());
  const std::string big = folder.File(hdf5 ? "big.h5" : "big.npy");
  const std::string small = folder.File(hdf5 ? "small.h5" : "small.npy");
  const bool written = hdf5 ? WriteStackHdf5(big, kFrames, kSide) && WriteStackHdf5(small, 1, 256)
                            : WriteStackNpy(big, kFrames, kSide) && WriteNpy(small, 256, false);
  if (!written) {
    state.SkipWithError("cannot write the stacks (HDF5: /usr/bin/python3 with h5py)");
    return;
  }
  std::vector<std::string> bigRun = {kRender, big, "--frame", std::to_string(kFrames / 2)};
  std::vector<std::string> smallRun = {kRender, small};
  if (hdf5) {
    bigRun.insert(bigRun.end(), {"--var", "/stack"});
    smallRun.insert(smallRun.end(), {"--var", "/stack"});
  }
  bigRun.insert(bigRun.end(), {"-o", outputs.File("x.bmp")});
  smallRun.insert(smallRun.end(), {"-o", outputs.File("y.bmp")});
  std::vector<ProcessRun> bigRuns, smallRuns;
  for (auto _ : state)
    if (!Compare(state, bigRun, smallRun, 9, &bigRuns, &smallRuns)) return;
  Report(state, bigRuns, smallRuns, "big", "small", false);
  double peak = 0.0;
  for (const ProcessRun& r : bigRuns) peak = std::max(peak, r.peakMiB);
  state.counters["big_peak_mib"] = peak;
}

void BM_BigStackNpyProcess(benchmark::State& state) { BigStackAgainstSmall(state, false); }
BENCHMARK(BM_BigStackNpyProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BigStackHdf5Process(benchmark::State& state) { BigStackAgainstSmall(state, true); }
BENCHMARK(BM_BigStackHdf5Process)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace stacks
