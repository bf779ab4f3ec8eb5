// An owned heap buffer that is overwritten with zeros before it is freed, for
// plain text and other bytes that must not linger in freed memory.
//
// The buffer holds bytes from std::malloc and their count. Destroying it,
// resetting it or assigning another buffer to it wipes the bytes it holds
// first. It is move-only, since a copy would be one more plain-text copy to
// wipe. One owner at a time; no locking.
#pragma once

#include <cstddef>

#include "platform_export.h"

namespace qel {

// Overwrites `size` bytes with zeros in a way the optimiser cannot drop, even
// when the memory is freed right after. A size of 0 does nothing.
OMBRIX_PLATFORM_API void secureWipe(void* data, size_t size) noexcept;

class OMBRIX_PLATFORM_API SecureBuffer {
public:
    SecureBuffer() noexcept = default;
    // `size` zeroed bytes; throws std::bad_alloc when they cannot be had. A
    // size of 0 holds nothing.
    explicit SecureBuffer(size_t size);
    // Takes over bytes from std::malloc. A null pointer holds nothing, whatever
    // the size; a pointer with a size of 0 is held (and freed in its turn) with
    // nothing to wipe.
    SecureBuffer(unsigned char* bytes, size_t size) noexcept;
    ~SecureBuffer();

    SecureBuffer(SecureBuffer&& other) noexcept;
    SecureBuffer& operator=(SecureBuffer&& other) noexcept;
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;

    unsigned char* data() const noexcept { return m_data; }
    size_t size() const noexcept { return m_size; }

    // Keeps the first `size` bytes and wipes the rest; the memory stays
    // allocated until the buffer frees it. No effect when `size` is not smaller.
    void truncate(size_t size) noexcept;
    // Wipes and frees the bytes; holds nothing afterwards.
    void reset() noexcept;
    // Hands the bytes to the caller, who must wipe and free them; holds nothing
    // afterwards.
    unsigned char* release() noexcept;

private:
    unsigned char* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace qel
