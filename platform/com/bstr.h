// BSTR: a length-prefixed wide string. The pointer designates the first
// character; the 32-bit byte count of the content stands just before it and a
// zero wide character just after it. Byte lengths need not be a multiple of
// sizeof(wchar_t) and the content may hold zeros. A null BSTR reads as an empty
// string everywhere. Allocation and freeing go through this library only.
#pragma once

#include <string>
#include <memory>
#include <utility>

#include "com/com.h"

typedef wchar_t* BSTR;

OMBRIX_PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
OMBRIX_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT chars);
// Copies `bytes` bytes from `data` (or leaves them zeroed when data is null).
OMBRIX_PLATFORM_API BSTR SysAllocStringByteLen(const char* data, UINT bytes);
OMBRIX_PLATFORM_API void SysFreeString(BSTR s);
// Length in whole characters (byte count / sizeof(wchar_t)); 0 for null.
OMBRIX_PLATFORM_API UINT SysStringLen(BSTR s);
OMBRIX_PLATFORM_API UINT SysStringByteLen(BSTR s);

// Test seam: after `allocations` more successful BSTR allocations, every
// allocation fails (returns null) until the seam is called again with -1.
OMBRIX_PLATFORM_API void SysAllocFailAfter(int allocations);

// Owns one BSTR. Copies keep the exact byte length (embedded zeros and odd
// lengths survive); a copy that cannot be allocated throws
// CAtlException(E_OUTOFMEMORY), so a structure made of CComBSTR members frees
// what it had copied when a later member fails.
class CComBSTR {
public:
    CComBSTR() noexcept = default;
    CComBSTR(const OLECHAR* text) : m_str(text ? SysAllocString(text) : nullptr)
    {
        if (text && !m_str) AtlThrow(E_OUTOFMEMORY);
    }
    CComBSTR(const std::wstring& text) : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
        if (!m_str) AtlThrow(E_OUTOFMEMORY);
    }
    CComBSTR(const CComBSTR& o) : m_str(o.Copy())
    {
        if (o.m_str && !m_str) AtlThrow(E_OUTOFMEMORY);
    }
    CComBSTR(CComBSTR&& o) noexcept : m_str(std::exchange(o.m_str, nullptr)) {}
    ~CComBSTR() { SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& o)
    {
        if (this != std::addressof(o)) {
            BSTR copy = o.Copy();
            if (o.m_str && !copy) AtlThrow(E_OUTOFMEMORY);
            SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& o) noexcept
    {
        if (this != std::addressof(o)) {
            SysFreeString(m_str);
            m_str = std::exchange(o.m_str, nullptr);
        }
        return *this;
    }

    // A copy with the same byte length and content; null for null.
    BSTR Copy() const { return m_str ? SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), SysStringByteLen(m_str)) : nullptr; }
    void Attach(BSTR s) noexcept
    {
        SysFreeString(m_str);
        m_str = s;
    }
    BSTR Detach() noexcept { return std::exchange(m_str, nullptr); }
    void Empty() noexcept
    {
        SysFreeString(m_str);
        m_str = nullptr;
    }
    UINT Length() const { return SysStringLen(m_str); }
    UINT ByteLength() const { return SysStringByteLen(m_str); }
    operator BSTR() const noexcept { return m_str; }
    BSTR* operator&() noexcept { return &m_str; }
    std::wstring str() const { return m_str ? std::wstring(m_str, SysStringLen(m_str)) : std::wstring(); }

    BSTR m_str = nullptr;
};
