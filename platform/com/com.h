// COM basics the host and its plug-ins share: result codes, GUIDs, IUnknown,
// IClassFactory, a counted interface pointer and the exception that carries an
// HRESULT out of code that cannot return one.
//
// Types keep their Windows widths: HRESULT is 32-bit signed, ULONG and DWORD
// 32-bit unsigned, GUID exactly 16 bytes. Interfaces are abstract classes with
// pure virtual methods in slot order, IUnknown's three first, and no virtual
// destructor: an object is destroyed only by its own Release.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform_export.h"

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int32_t BOOL;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef uint32_t UINT;
typedef wchar_t OLECHAR;
typedef const wchar_t* LPCOLESTR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;
typedef void* HMODULE;
typedef void* HANDLE;
typedef intptr_t HWND;

#define STDMETHODCALLTYPE

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Calendar time as Windows gives it (UTC where the caller says so).
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID must be exactly 16 bytes");

typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;
typedef const GUID& REFGUID;

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const GUID& a, const GUID& b) { return a == b; }
// Ordering by field value, so that maps of GUIDs iterate the same way on every
// byte order.
OMBRIX_PLATFORM_API bool operator<(const GUID& a, const GUID& b);

// Parses the braced registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// hex digits in either case. Anything else returns CO_E_CLASSSTRING and leaves
// GUID_NULL in *out. A null text or out-pointer returns E_POINTER.
OMBRIX_PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
OMBRIX_PLATFORM_API HRESULT IIDFromString(LPCOLESTR text, IID* out);
// Formats the braced upper-case form; 38 characters.
OMBRIX_PLATFORM_API std::wstring StringFromGUID(const GUID& guid);

// Builds a GUID from its braced text at compile time, for IID constants in
// headers: constexpr IID IID_X = makeGuid("{...}").
namespace com_detail {
constexpr uint8_t hexNibble(char c)
{
    return (c >= '0' && c <= '9') ? static_cast<uint8_t>(c - '0')
         : (c >= 'a' && c <= 'f') ? static_cast<uint8_t>(c - 'a' + 10)
         : (c >= 'A' && c <= 'F') ? static_cast<uint8_t>(c - 'A' + 10)
                                  : throw "not a hex digit";
}
constexpr uint32_t hexValue(const char* s, int from, int digits)
{
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i)
        v = (v << 4) | hexNibble(s[from + i]);
    return v;
}
}  // namespace com_detail

template <size_t N>
constexpr GUID makeGuid(const char (&s)[N])
{
    static_assert(N == 39, "a GUID text is {8-4-4-4-12}");
    using namespace com_detail;
    if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
        throw "malformed GUID text";
    return GUID{hexValue(s, 1, 8),
                static_cast<uint16_t>(hexValue(s, 10, 4)),
                static_cast<uint16_t>(hexValue(s, 15, 4)),
                {static_cast<uint8_t>(hexValue(s, 20, 2)), static_cast<uint8_t>(hexValue(s, 22, 2)),
                 static_cast<uint8_t>(hexValue(s, 25, 2)), static_cast<uint8_t>(hexValue(s, 27, 2)),
                 static_cast<uint8_t>(hexValue(s, 29, 2)), static_cast<uint8_t>(hexValue(s, 31, 2)),
                 static_cast<uint8_t>(hexValue(s, 33, 2)), static_cast<uint8_t>(hexValue(s, 35, 2))}};
}

constexpr IID IID_IUnknown = makeGuid("{00000000-0000-0000-C000-000000000046}");
constexpr IID IID_IClassFactory = makeGuid("{00000001-0000-0000-C000-000000000046}");

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The library entry point every plug-in exports (extern "C").
typedef HRESULT (*DllGetClassObjectFn)(REFCLSID clsid, REFIID riid, void** ppv);

// Thrown where a COM-style operation fails inside code that cannot return an
// HRESULT: a copy that runs out of memory throws CAtlException(E_OUTOFMEMORY).
class OMBRIX_PLATFORM_API CAtlException : public std::exception {
public:
    explicit CAtlException(HRESULT hr) noexcept : m_hr(hr) {}
    HRESULT hr() const noexcept { return m_hr; }
    operator HRESULT() const noexcept { return m_hr; }
    const char* what() const noexcept override;

private:
    HRESULT m_hr;
};

[[noreturn]] inline void AtlThrow(HRESULT hr) { throw CAtlException(hr); }

// Counted interface pointer: holds one reference, released on destruction.
template <class T>
class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(std::nullptr_t) noexcept {}
    CComPtr(T* p) noexcept : p(p) { if (p) p->AddRef(); }
    CComPtr(const CComPtr& o) noexcept : CComPtr(o.p) {}
    CComPtr(CComPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~CComPtr() { if (p) p->Release(); }

    CComPtr& operator=(T* np) noexcept
    {
        if (np) np->AddRef();
        T* old = p;
        p = np;
        if (old) old->Release();
        return *this;
    }
    CComPtr& operator=(const CComPtr& o) noexcept { return *this = o.p; }
    CComPtr& operator=(CComPtr&& o) noexcept
    {
        if (this != std::addressof(o)) {
            T* old = p;
            p = o.p;
            o.p = nullptr;
            if (old) old->Release();
        }
        return *this;
    }

    T* operator->() const noexcept { return p; }
    T& operator*() const noexcept { return *p; }
    operator T*() const noexcept { return p; }
    T** operator&() noexcept { return &p; }  // for out-parameters; must be empty
    T* get() const noexcept { return p; }

    void Release() noexcept
    {
        T* old = p;
        p = nullptr;
        if (old) old->Release();
    }
    // Takes over a reference the caller already owns.
    void Attach(T* np) noexcept
    {
        if (p) p->Release();
        p = np;
    }
    T* Detach() noexcept
    {
        T* old = p;
        p = nullptr;
        return old;
    }
    template <class Q>
    HRESULT QueryInterface(REFIID iid, Q** out) const
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!p) return E_POINTER;
        return p->QueryInterface(iid, reinterpret_cast<void**>(out));
    }

    T* p = nullptr;
};
