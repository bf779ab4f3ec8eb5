// The decrypted text of a qel::SecureString, wiped when the holder lets go of it.
//
// A holder keeps the text's bytes followed by one zero byte; size() counts the
// text without that zero. c_str() is never null (a holder without text gives
// "") and, like every C string, ends at the first zero byte: a text with an
// embedded zero is read whole through view(). Replacing, clearing or
// destroying the holder wipes the bytes it held before freeing them. It is
// move-only. One owner at a time; no locking.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform_export.h"
#include "qel/securebuffer.h"

namespace qel {

class OMBRIX_PLATFORM_API ClearText {
public:
    ClearText() noexcept = default;
    ClearText(ClearText&&) noexcept = default;
    ClearText& operator=(ClearText&&) noexcept = default;
    ClearText(const ClearText&) = delete;
    ClearText& operator=(const ClearText&) = delete;

    const char* c_str() const noexcept;
    size_t size() const noexcept { return m_buffer.size(); }
    std::string_view view() const noexcept { return std::string_view(c_str(), size()); }

    // Takes ownership of `bytes` (from std::malloc: `size` bytes of text and a
    // zero byte after them), whatever the result; the text held so far is
    // wiped and freed first. Returns true when the holder now holds a text.
    // With a null pointer or a size of 0 it holds nothing and returns false;
    // a non-null buffer is freed all the same.
    bool take(char* bytes, size_t size) noexcept;
    // Wipes and frees the held text.
    void clear() noexcept { m_buffer.reset(); }

private:
    SecureBuffer m_buffer;
};

}  // namespace qel
