#include "model/GridMemory.h"

#include <algorithm>
#include <vector>

namespace orvanel {
namespace {

// Smaller blocks come from the allocator's own free lists without fresh pages.
constexpr std::size_t kSmallestKept = 64 * 1024;
// What one thread keeps at most: a viewer's grids and pictures at the classic size several times
// over, or one large grid.
constexpr std::size_t kMostKeptBytes = std::size_t(64) << 20;
constexpr std::size_t kMostKeptBlocks = 16;

// Every block begins a line of the cache, so that a picture's rows are written in whole lines.
constexpr std::align_val_t kLineAligned{64};

struct KeptBlock {
  void* block;
  std::size_t bytes;
};

// Whether this thread's kept blocks are gone: a grid that outlives them (a static one, freed at
// exit) is given back to the system.
thread_local bool keptBlocksGone = false;

class KeptBlocks {
 public:
  ~KeptBlocks() {
    keptBlocksGone = true;
    for (const KeptBlock& kept : blocks_) ::operator delete(kept.block, kLineAligned);
  }
  void* Take(std::size_t bytes) {
    const auto found = std::find_if(blocks_.begin(), blocks_.end(),
                                    [bytes](const KeptBlock& k) { return k.bytes == bytes; });
    if (found == blocks_.end()) return nullptr;
    void* block = found->block;
    keptBytes_ -= bytes;
    blocks_.erase(found);
    return block;
  }
  bool Keep(void* block, std::size_t bytes) noexcept {
    if (blocks_.size() >= kMostKeptBlocks || keptBytes_ + bytes > kMostKeptBytes) return false;
    blocks_.push_back({block, bytes});  // within the reserved capacity: cannot throw
    keptBytes_ += bytes;
    return true;
  }
  KeptBlocks() { blocks_.reserve(kMostKeptBlocks); }

 private:
  std::vector<KeptBlock> blocks_;
  std::size_t keptBytes_ = 0;
};

KeptBlocks* ThreadsBlocks() {
  if (keptBlocksGone) return nullptr;
  thread_local KeptBlocks blocks;
  return &blocks;
}

}  // namespace

void* TakeGridBlock(std::size_t bytes) {
  if (bytes >= kSmallestKept) {
    if (KeptBlocks* blocks = ThreadsBlocks())
      if (void* kept = blocks->Take(bytes)) return kept;
  }
  return ::operator new(bytes, kLineAligned);
}

void GiveBackGridBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes >= kSmallestKept) {
    KeptBlocks* blocks = ThreadsBlocks();
    if (blocks && blocks->Keep(block, bytes)) return;
  }
  ::operator delete(block, kLineAligned);
}

}  // namespace orvanel
