// Counts the heap allocations the calling thread makes, in every library of
// the process (the program's malloc replaces the C library's for all of
// them, operator new included). Only programs that link the counter have it;
// builds with a sanitizer, which owns malloc itself, count nothing.
#pragma once

#include <cstdint>

namespace ombrix_bench {

// Allocations made so far by the calling thread.
uint64_t allocationCount();
// Whether allocationCount() counts in this build.
bool allocationsCounted();

}  // namespace ombrix_bench
