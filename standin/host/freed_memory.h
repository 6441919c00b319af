#pragma once

#include <array>
#include <cstddef>

namespace standin {

// Lets what a large change frees go back to the system. glibc's allocator gives memory back only
// above the last block in use, and it keeps the last few blocks of each small size that the thread
// freed in a cache, which counts them in use: after a large change is taken back, those are the
// blocks that the change made last, which lie highest, and they would hold all the rest. A few
// blocks of each of those sizes, made early and so lying low, are kept to fill that cache before
// much is freed, so that what is freed then goes to the allocator's lists, which merge it.
class FreedMemory {
 public:
  // Without `keeps` it keeps no blocks, and only trims.
  explicit FreedMemory(bool keeps);
  FreedMemory(const FreedMemory&) = delete;
  FreedMemory& operator=(const FreedMemory&) = delete;
  ~FreedMemory();

  // Before much is freed at once. Needs no memory.
  void prepare();
  // After that: gives back to the system what is free above the last block in use, and takes the
  // blocks that filled the cache again, where there is memory for them.
  void give_back();

 private:
  // As many as glibc's cache holds by default: 64 sizes, of 24 bytes and up in steps of 16, and 7
  // blocks of each.
  static constexpr std::size_t cached_sizes = 64;
  static constexpr std::size_t cached_per_size = 7;
  using Blocks = std::array<std::array<void*, cached_per_size>, cached_sizes>;
  static void take(Blocks& blocks);
  static void free(Blocks& blocks);

  bool keeps_;
  Blocks kept_{};
};

}  // namespace standin
