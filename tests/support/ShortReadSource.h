#pragma once
// A byte source that claims more bytes than it delivers, like a file that shrinks or fails while
// it is read. Shared by the tests and the fuzz harnesses.

#include <cstddef>
#include <cstdint>

#include "formats/ByteSource.h"

namespace orvanel {

class ShortReadSource final : public ByteSource {
 public:
  ShortReadSource(const std::uint8_t* data, std::size_t size, std::uint64_t claimed)
      : inner_(data, size), claimed_(claimed) {}
  std::uint64_t Size() const override { return claimed_; }
  std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t count) override {
    return inner_.ReadAt(offset, dest, count);
  }

 private:
  MemorySource inner_;
  std::uint64_t claimed_;
};

}  // namespace orvanel
