#pragma once

#include <cstddef>

namespace standin {

// Lets this thread make that many more allocations before its memory runs out, and keeps it out
// until the limit is lifted; with a negative count there is none.
void limit_allocations(long count);
// Lets this thread hold that many more bytes than it holds now, as a process under a limit of
// its address space may; a negative count lifts the limit.
void limit_memory(long bytes);
// What the allocations of this thread hold now, less what it freed of earlier ones.
long bytes_held();
// How many allocations of this thread were refused so far, caught or not.
long refused_allocations();

}  // namespace standin
