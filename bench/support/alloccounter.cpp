#include "alloccounter.h"

#include <cstddef>

#if defined(OMBRIX_BENCH_COUNT_ALLOCATIONS)

// glibc's own allocator under its internal names. The replacements below are
// exported from the program, so every library's malloc binds to them; free
// stays the C library's, which owns every block either way.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
// Initial-exec TLS of the program: usable from the first malloc of a thread.
thread_local uint64_t t_allocations = 0;
}  // namespace

#define OMBRIX_BENCH_EXPORT __attribute__((visibility("default")))

extern "C" OMBRIX_BENCH_EXPORT void* malloc(size_t size) noexcept
{
    ++t_allocations;
    return __libc_malloc(size);
}

extern "C" OMBRIX_BENCH_EXPORT void* calloc(size_t count, size_t size) noexcept
{
    ++t_allocations;
    return __libc_calloc(count, size);
}

extern "C" OMBRIX_BENCH_EXPORT void* realloc(void* block, size_t size) noexcept
{
    ++t_allocations;
    return __libc_realloc(block, size);
}

extern "C" OMBRIX_BENCH_EXPORT void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    ++t_allocations;
    return __libc_memalign(alignment, size);
}

extern "C" OMBRIX_BENCH_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    ++t_allocations;
    void* block = __libc_memalign(alignment, size);
    if (!block) return 12;  // ENOMEM
    *out = block;
    return 0;
}

namespace ombrix_bench {
uint64_t allocationCount() { return t_allocations; }
bool allocationsCounted() { return true; }
}  // namespace ombrix_bench

#else

namespace ombrix_bench {
uint64_t allocationCount() { return 0; }
bool allocationsCounted() { return false; }
}  // namespace ombrix_bench

#endif
