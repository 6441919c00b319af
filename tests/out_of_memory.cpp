#include "out_of_memory.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {
thread_local long allocations_left = -1;
thread_local long refused = 0;
thread_local long held = 0;
thread_local long most_held = -1;

long size_of(void* memory) { return static_cast<long>(malloc_usable_size(memory)); }
}  // namespace

// Every allocation of the tests comes here, so that a test can run out of memory where it chooses.
void* operator new(std::size_t size) {
  if (allocations_left == 0 || (most_held >= 0 && held + static_cast<long>(size) > most_held)) {
    ++refused;
    throw std::bad_alloc();
  }
  if (allocations_left > 0) --allocations_left;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    held += size_of(memory);
    return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  if (memory != nullptr) held -= size_of(memory);
  std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept { operator delete(memory); }

namespace standin {

void limit_allocations(long count) { allocations_left = count; }
void limit_memory(long bytes) { most_held = bytes < 0 ? -1 : held + bytes; }
long bytes_held() { return held; }
long refused_allocations() { return refused; }

}  // namespace standin
