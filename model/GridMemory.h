#pragma once
// The memory of the display grids and pictures. A viewer is made afresh for every picture the
// Python module renders and for every batch run, and each of its grids and pictures is a block of
// a few hundred kilobytes. Blocks of that size come from the system as fresh pages, and on a
// virtual machine the first touch of each page costs as much as drawing it many times over. So
// the large blocks a thread frees are kept, a bounded few, and handed to the next grid of the
// same size that thread makes.

#include <cstddef>
#include <new>

namespace orvanel {

// A block of at least bytes, a kept one when one of exactly that size is there.
void* TakeGridBlock(std::size_t bytes);
// Keeps the block for the next grid of its size, or gives it back when enough are kept.
void GiveBackGridBlock(void* block, std::size_t bytes) noexcept;

template <typename T>
struct GridAllocator {
  using value_type = T;
  GridAllocator() = default;
  template <typename U>
  GridAllocator(const GridAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(TakeGridBlock(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { GiveBackGridBlock(p, n * sizeof(T)); }
  template <typename U>
  friend bool operator==(const GridAllocator&, const GridAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace orvanel
