#include "out_of_memory.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long allocations_left = -1;
}  // namespace

// Every allocation of the tests comes here, so that a test can run out of memory where it chooses.
void* operator new(std::size_t size) {
  if (allocations_left == 0) throw std::bad_alloc();
  if (allocations_left > 0) --allocations_left;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

namespace standin {

void limit_allocations(long count) { allocations_left = count; }

}  // namespace standin
