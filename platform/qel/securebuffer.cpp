/*
 * Ties one heap block to wiping: whatever gives the block up passes through reset(), except
 * release(), and pointer and count move together, so a moved-from buffer has nothing left to free.
 */
#include "qel/securebuffer.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <new>
#include <utility>

void qel::secureWipe(void* data, size_t size) noexcept
{
    if (data && size) OPENSSL_cleanse(data, size);
}

qel::SecureBuffer::SecureBuffer(size_t size)
{
    // calloc(0) may return null, which would be taken for a lack of memory below.
    if (size == 0) return;
    m_data = static_cast<unsigned char*>(std::calloc(size, 1));
    if (!m_data) throw std::bad_alloc();
    m_size = size;
}

qel::SecureBuffer::SecureBuffer(unsigned char* bytes, size_t size) noexcept : m_data(bytes), m_size(bytes ? size : 0)
{
}

qel::SecureBuffer::~SecureBuffer() { reset(); }

qel::SecureBuffer::SecureBuffer(SecureBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

qel::SecureBuffer& qel::SecureBuffer::operator=(SecureBuffer&& other) noexcept
{
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void qel::SecureBuffer::truncate(size_t size) noexcept
{
    if (size >= m_size) return;
    // Wiped before m_size shrinks, because reset() later covers m_size bytes only: cutting 48 to
    // 20 clears bytes 20 to 47 here.
    secureWipe(m_data + size, m_size - size);
    m_size = size;
}

void qel::SecureBuffer::reset() noexcept
{
    if (!m_data) return;
    secureWipe(m_data, m_size);
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

unsigned char* qel::SecureBuffer::release() noexcept
{
    m_size = 0;
    return std::exchange(m_data, nullptr);
}
