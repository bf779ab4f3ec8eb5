#include "impl/runtime/facade/eventpool.h"

#include <cstdint>

namespace facade {

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kSizes = 32;  // blocks of 16 to 512 bytes
// What one thread keeps at most: a burst of some hundred thousand small
// events, which the heap would keep as well (it gives back little of what it
// got back in small pieces), is reused whole the next time.
constexpr size_t kKeptBytes = size_t{8} << 20;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so that it stays readable while the thread ends.
struct ThreadBlocks {
    FreeBlock* head[kSizes];
    size_t keptBytes;
    bool started;  // the closer is registered
    bool ended;    // the thread is ending: blocks go to the heap
};

thread_local ThreadBlocks t_blocks{};

// Gives the kept blocks back to the heap when the thread ends.
struct ThreadBlocksCloser {
    ~ThreadBlocksCloser()
    {
        t_blocks.ended = true;
        for (size_t i = 0; i < kSizes; ++i) {
            while (FreeBlock* block = t_blocks.head[i]) {
                t_blocks.head[i] = block->next;
                ::operator delete(block);
            }
        }
        t_blocks.keptBytes = 0;
    }
};

thread_local ThreadBlocksCloser t_closer;

// The index of the size that holds `bytes`, or kSizes for the heap.
size_t sizeIndex(size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGrain; }

}  // namespace

void* eventPoolAllocate(size_t bytes)
{
    const size_t index = sizeIndex(bytes);
    if (index >= kSizes) return ::operator new(bytes);
    ThreadBlocks& blocks = t_blocks;
    if (FreeBlock* block = blocks.head[index]) {
        blocks.head[index] = block->next;
        blocks.keptBytes -= (index + 1) * kGrain;
        return block;
    }
    if (!blocks.started && !blocks.ended) {
        blocks.started = true;
        (void)&t_closer;  // constructs it, so that its destructor runs when the thread ends
    }
    return ::operator new((index + 1) * kGrain);
}

void eventPoolFree(void* block, size_t bytes) noexcept
{
    if (!block) return;
    const size_t index = sizeIndex(bytes);
    ThreadBlocks& blocks = t_blocks;
    const size_t size = (index + 1) * kGrain;
    if (index >= kSizes || blocks.ended || !blocks.started || blocks.keptBytes + size > kKeptBytes) {
        ::operator delete(block);
        return;
    }
    auto* entry = static_cast<FreeBlock*>(block);
    entry->next = blocks.head[index];
    blocks.head[index] = entry;
    blocks.keptBytes += size;
}

}  // namespace facade
