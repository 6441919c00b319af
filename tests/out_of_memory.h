#pragma once

namespace standin {

// Lets this thread make that many more allocations before its memory runs out, and keeps it out
// until the limit is lifted; with a negative count there is none.
void limit_allocations(long count);

}  // namespace standin
