/*
 * Converts GUIDs to and from braced text, orders them, and names the failure a COM exception
 * carries. Parsing checks length and punctuation first, then reads each hex field into a local
 * GUID, which is copied to the caller only after the last digit is accepted.
 */
#include "com/com.h"

#include <cwchar>
#include <tuple>

bool operator<(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    // Data4 is a byte array, so memcmp compares it as unsigned bytes in order; on the integer
    // fields it would follow the machine's byte order.
    return std::memcmp(a.Data4, b.Data4, sizeof a.Data4) < 0;
}

namespace {

int hexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Leaves `out` unchanged on a bad digit. At most eight digits fit; "1F" gives 1, then (1 << 4) |
// 15 = 31.
bool readHex(const wchar_t* s, int digits, uint32_t& out)
{
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        int d = hexDigit(s[i]);
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

}  // namespace

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out)
{
    if (!out) return E_POINTER;
    *out = GUID_NULL;
    if (!text) return E_POINTER;
    // The length test comes first, so the fixed indexes after it stay inside the text.
    if (std::wcslen(text) != 38 || text[0] != L'{' || text[9] != L'-' || text[14] != L'-' ||
        text[19] != L'-' || text[24] != L'-' || text[37] != L'}')
        return CO_E_CLASSSTRING;
    GUID g{};
    uint32_t v = 0;
    if (!readHex(text + 1, 8, v)) return CO_E_CLASSSTRING;
    g.Data1 = v;
    if (!readHex(text + 10, 4, v)) return CO_E_CLASSSTRING;
    g.Data2 = static_cast<uint16_t>(v);
    if (!readHex(text + 15, 4, v)) return CO_E_CLASSSTRING;
    g.Data3 = static_cast<uint16_t>(v);
    // Where each byte's two digits start; 22 to 25 steps over the dash at 24.
    static const int offsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text + offsets[i], 2, v)) return CO_E_CLASSSTRING;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    *out = g;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* out) { return CLSIDFromString(text, out); }

std::wstring StringFromGUID(const GUID& g)
{
    wchar_t buf[40];
    std::swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

const char* CAtlException::what() const noexcept
{
    return m_hr == E_OUTOFMEMORY ? "E_OUTOFMEMORY" : "COM failure";
}
