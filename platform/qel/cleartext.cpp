#include "qel/cleartext.h"

const char* qel::ClearText::c_str() const noexcept
{
    if (!m_buffer.data() || m_buffer.size() == 0) return "";
    return reinterpret_cast<const char*>(m_buffer.data());
}

bool qel::ClearText::take(char* bytes, size_t size) noexcept
{
    auto* incoming = reinterpret_cast<unsigned char*>(bytes);
    // Handed back the buffer it already holds: keep it rather than free it twice.
    if (incoming && incoming == m_buffer.data()) m_buffer.release();
    m_buffer = SecureBuffer(incoming, size);
    if (m_buffer.size() == 0) {
        m_buffer.reset();
        return false;
    }
    return true;
}
