// EventPool: the memory of queued facade events, reused instead of going back
// to the heap each time.
//
// A facade event and its shared pointer's count live in one block
// (std::allocate_shared with EventAllocator). Blocks come in sizes 16 bytes
// apart, up to 512; each thread keeps the blocks freed on it, up to 8 MiB in all,
// and hands them out again to the events made on it. Facade events are
// made on the runtime thread and mostly end there, after they ran, so a burst
// of queued calls costs the heap nothing once the first burst is over. A
// block may be freed on any thread: it joins that thread's blocks (or the
// heap, once that thread's bound is reached or it is ending). Larger objects
// go to the heap directly.
#pragma once

#include <cstddef>
#include <new>

#include "ombrix-host/hostexport.h"

namespace facade {

// A block of at least `bytes`, aligned as operator new aligns; throws
// std::bad_alloc as operator new does.
OMBRIX_HOST_API void* eventPoolAllocate(size_t bytes);
// Gives back a block of eventPoolAllocate(bytes), the same `bytes`.
OMBRIX_HOST_API void eventPoolFree(void* block, size_t bytes) noexcept;

template <class T>
struct EventAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pool blocks have operator new's alignment");
    using value_type = T;
    EventAllocator() noexcept = default;
    template <class U>
    EventAllocator(const EventAllocator<U>&) noexcept  // NOLINT: rebinding converts
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(eventPoolAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { eventPoolFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const EventAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace facade
