// Cost of loading a map against the cost of reading its whole file once. A load reads only the
// rows the 256 x 256 display shows, so for large maps it should take a small fraction of a
// full read. The maps are written into a temporary folder on first use and removed at exit;
// the 32768 x 32768 one takes 2 GiB of disk while the run lasts.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/map/MapFile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadBuffer = std::size_t(1) << 20;

class BenchMaps {
 public:
  ~BenchMaps() {
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The path of a side x side map, written with a fixed pattern the first time it is asked for.
  const std::string& Get(int side) {
    auto found = paths_.find(side);
    if (found != paths_.end()) return found->second;
    if (folder_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "orvanel-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      folder_ = pattern;
    }
    const std::string path = (folder_ / ("map" + std::to_string(side) + ".apm")).string();
    Write(path, side);
    return paths_.emplace(side, path).first->second;
  }

 private:
  // One row at a time, so a 2 GiB map needs no more than a row of memory.
  static void Write(const std::string& path, int side) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    const auto header = orvanel::EncodeMapHeader(
        {static_cast<std::uint16_t>(side), static_cast<std::uint16_t>(side)});
    bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
    std::vector<std::uint8_t> row(2 * std::size_t(side));
    for (int r = 0; ok && r < side; ++r) {
      for (int c = 0; c < side; ++c) {
        row[2 * std::size_t(c)] = static_cast<std::uint8_t>(c + r);
        row[2 * std::size_t(c) + 1] = static_cast<std::uint8_t>((c ^ r) % orvanel::kPhaseSteps);
      }
      std::size_t done = 0;
      while (ok && done < row.size()) {
        const ssize_t n = ::write(fd, row.data() + done, row.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
      }
    }
    if (::close(fd) != 0 || !ok) std::abort();
  }

  fs::path folder_;
  std::map<int, std::string> paths_;
};

BenchMaps& Maps() {
  static BenchMaps maps;
  return maps;
}

void BM_LoadMap(benchmark::State& state) {
  const std::string& path = Maps().Get(static_cast<int>(state.range(0)));
  auto loaded = std::make_unique<orvanel::LoadedField>();
  for (auto _ : state) {
    if (const orvanel::Status read = orvanel::ReadMapFile(path, loaded.get()); !read) {
      state.SkipWithError(read.Message().c_str());
      break;
    }
    benchmark::DoNotOptimize(loaded->samples);
  }
}

void BM_ReadWholeFile(benchmark::State& state) {
  const std::string& path = Maps().Get(static_cast<int>(state.range(0)));
  std::vector<char> buffer(kReadBuffer);
  std::uint64_t total = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("cannot open the map");
      break;
    }
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += std::uint64_t(n);
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// Each load is measured right beside the full read of the same file, with the file in the page
// cache for both.
BENCHMARK(BM_LoadMap)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWholeFile)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMap)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWholeFile)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMap)->Arg(32768)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWholeFile)->Arg(32768)->Unit(benchmark::kMicrosecond);

}  // namespace
