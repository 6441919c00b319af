#include "standin/host/freed_memory.h"

#include <malloc.h>

#include <cstdlib>

namespace standin {

FreedMemory::FreedMemory(bool keeps) : keeps_(keeps) {
  if (keeps_) take(kept_);
}

FreedMemory::~FreedMemory() { free(kept_); }

// The blocks in the cache are taken out first, so that they are freed once it is full again.
void FreedMemory::prepare() {
#ifdef __GLIBC__
  if (!keeps_) return;
  Blocks cached{};
  take(cached);
  free(kept_);
  free(cached);
#endif
}

void FreedMemory::give_back() {
#ifdef __GLIBC__
  malloc_trim(0);
  if (keeps_) take(kept_);
#endif
}

// Where the memory has run out, some are not made, which leaves their places empty.
void FreedMemory::take(Blocks& blocks) {
  for (std::size_t size = 0; size < cached_sizes; ++size) {
    for (void*& block : blocks[size]) {
      if (block == nullptr) block = std::malloc(24 + 16 * size);
    }
  }
}

void FreedMemory::free(Blocks& blocks) {
  for (auto& same : blocks) {
    for (void*& block : same) {
      std::free(block);
      block = nullptr;
    }
  }
}

}  // namespace standin
