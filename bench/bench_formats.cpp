// Cost of reading a NumPy field: a 256 x 256 complex64 .npy against a dense 4096 x 4096 one
// (128 MiB) and a sparse 32768 x 32768 one (8 GiB, made with ftruncate, almost all hole), in C
// and Fortran order, with the ways of gathering the picked samples side by side: picked lines
// read whole (one read per line span), pick by pick (one pread per sample), merged runs (the
// reader's default), and through mmap. The files live in a temporary folder while the run
// lasts. Each benchmark also reports the process's peak resident memory so far (run one alone
// with --benchmark_filter to see its own).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/numpy/NpyFile.h"

namespace {

namespace fs = std::filesystem;

class BenchFiles {
 public:
  ~BenchFiles() {
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A side x side complex64 file; the sparse one holds only its header and a few samples.
  const std::string& Get(std::uint64_t side, bool fortran) {
    const std::string name = "field" + std::to_string(side) + (fortran ? "f" : "c") + ".npy";
    auto found = paths_.find(name);
    if (found != paths_.end()) return found->second;
    if (folder_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "orvanel-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      folder_ = pattern;
    }
    const std::string path = (folder_ / name).string();
    const std::vector<std::uint8_t> header = orvanel::EncodeNpyHeader(side, side, "<c8", fortran);
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    bool ok = ::pwrite(fd, header.data(), header.size(), 0) == ssize_t(header.size()) &&
              ::ftruncate(fd, off_t(header.size() + side * side * 8)) == 0;
    // A dense small file: every sample written. A sparse large one: one sample a row.
    const std::uint64_t perRow = side <= 4096 ? side : 1;
    std::vector<float> row(2 * perRow);
    for (std::uint64_t r = 0; ok && r < side; ++r) {
      for (std::uint64_t c = 0; c < perRow; ++c) {
        row[2 * c] = float((r * 31 + c * 7) % 97);
        row[2 * c + 1] = float((r * 13 + c * 5) % 89) - 44.0f;
      }
      const std::size_t bytes = row.size() * sizeof(float);
      ok = ::pwrite(fd, row.data(), bytes, off_t(header.size() + r * side * 8)) == ssize_t(bytes);
    }
    if (::close(fd) != 0 || !ok) std::abort();
    return paths_.emplace(name, path).first->second;
  }

 private:
  fs::path folder_;
  std::map<std::string, std::string> paths_;
};

BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

// The file mapped whole; a read is a copy out of the mapping.
class MappedSource final : public orvanel::ByteSource {
 public:
  explicit MappedSource(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    size_ = std::uint64_t(::lseek(fd, 0, SEEK_END));
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data_ == MAP_FAILED) std::abort();
  }
  ~MappedSource() override { ::munmap(data_, size_); }
  MappedSource(const MappedSource&) = delete;
  MappedSource& operator=(const MappedSource&) = delete;
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t count) override {
    if (offset >= size_) return 0;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(count, size_ - offset));
    std::memcpy(dest, static_cast<const std::uint8_t*>(data_) + offset, n);
    return n;
  }

 private:
  void* data_ = nullptr;
  std::uint64_t size_ = 0;
};

enum Strategy : int { kDefault, kWholeLines, kPerPick, kMapped };

void ReportPeak(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

// range(0): side, range(1): Fortran order, range(2): strategy.
void BM_ReadNpy(benchmark::State& state) {
  const std::uint64_t side = std::uint64_t(state.range(0));
  const bool fortran = state.range(1) != 0;
  const auto strategy = static_cast<Strategy>(state.range(2));
  const std::string& path = Files().Get(side, fortran);
  auto loaded = std::make_unique<orvanel::LoadedField>();
  orvanel::NpyReadTuning tuning;
  if (strategy == kWholeLines) tuning = {~std::uint64_t(0), std::size_t(side * 8)};
  if (strategy == kPerPick || strategy == kMapped) tuning = {0, 8};
  for (auto _ : state) {
    orvanel::Status done;
    if (strategy == kMapped) {
      MappedSource source(path);
      done = orvanel::ReadNpy(source, path, loaded.get(), tuning);
    } else {
      const auto source = orvanel::FileSource::Open(path);
      done = source ? orvanel::ReadNpy(**source, path, loaded.get(), tuning) : source.Failure();
    }
    if (!done) {
      state.SkipWithError(done.Message().c_str());
      break;
    }
    benchmark::DoNotOptimize(loaded->samples);
  }
  ReportPeak(state);
}

void Strategies(benchmark::internal::Benchmark* b) {
  b->ArgNames({"side", "fortran", "strategy"});
  for (const std::int64_t side : {256, 4096, 32768})
    for (const std::int64_t fortran : {0, 1})
      for (const std::int64_t strategy : {kDefault, kWholeLines, kPerPick, kMapped})
        b->Args({side, fortran, strategy});
}

BENCHMARK(BM_ReadNpy)->Apply(Strategies)->Unit(benchmark::kMillisecond);

}  // namespace
