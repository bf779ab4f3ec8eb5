// Strings for plain text that must not linger in freed memory (URIs handed to
// the protocol handler, secure values on their way in and out of encryption).
//
// A WipingText overwrites with zeros every buffer it lets go of: a heap buffer
// when it grows or is freed, and its in-object buffer when it is destroyed.
// The conversions below write straight into such strings, so no unwiped
// temporary copy of the text is made on the way. Copies of a WipingText are
// WipingTexts too; converting one to a std::basic_string would not be, so the
// type offers no such conversion. One owner at a time; no locking.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "qel/securebuffer.h"

namespace containerdetail {

template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept
    {
        qel::secureWipe(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class C>
class WipingText : public std::basic_string<C, std::char_traits<C>, WipingAllocator<C>> {
public:
    using Base = std::basic_string<C, std::char_traits<C>, WipingAllocator<C>>;
    using Base::Base;
    WipingText() = default;
    WipingText(const WipingText&) = default;
    WipingText& operator=(const WipingText&) = default;
    // Moving would leave the in-object buffer of the source to its own
    // destructor, which wipes it; nothing else needs care.
    WipingText(WipingText&&) = default;
    WipingText& operator=(WipingText&&) = default;
    ~WipingText() { wipe(); }

    // Overwrites the whole buffer, the terminating zero included; the length stays.
    void wipe() noexcept { qel::secureWipe(this->data(), (this->capacity() + 1) * sizeof(C)); }
};

using WipingWideText = WipingText<wchar_t>;
using WipingNarrowText = WipingText<char>;

// UTF-8 to wide, as orvaneutils::toWideString converts (a malformed sequence
// becomes U+FFFD), into a string that wipes what it frees.
inline WipingWideText toWipingWide(std::string_view text)
{
    constexpr wchar_t kReplacement = 0xFFFD;
    WipingWideText out;
    out.reserve(text.size());  // never more characters than bytes: no regrowth
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        size_t extra;
        char32_t c;
        char32_t min;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= extra; ++j) {
            if (i + j >= n || (p[i + j] & 0xC0) != 0x80) break;
            c = (c << 6) | (p[i + j] & 0x3F);
        }
        bool scalar = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (j <= extra || c < min || !scalar) {
            out.push_back(kReplacement);
            i += j > 1 ? j : 1;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += extra + 1;
    }
    return out;
}

// Wide to UTF-8, as orvaneutils::toString converts (a code unit that is no
// Unicode scalar value becomes U+FFFD), into a string that wipes what it frees.
inline WipingNarrowText toWipingNarrow(std::wstring_view text)
{
    WipingNarrowText out;
    out.reserve(text.size() * 4);  // at most four bytes a character: no regrowth
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace containerdetail
