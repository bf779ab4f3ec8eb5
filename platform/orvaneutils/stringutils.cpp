/*
 * Converts between UTF-8 and wide text, and offers locale-independent helpers for case, splitting,
 * numbers, error texts and language tags. Decoding goes through decodeUtf8, whose flag selects
 * between replacing malformed bytes and keeping them as escapes for paths; encoding goes through
 * appendUtf8. The case-insensitive functions share lowerOf, which maps one character to one
 * character. There is no shared mutable state, just a constant language table.
 */
#include "orvaneutils/stringutils.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The lead byte tells the length and each following byte carries six bits. U+20AC takes the third
// branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (!isScalar(c)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-8 to wide. A byte that is not part of a well-formed sequence becomes
// U+FFFD, or with `escapeBytes` the lone surrogate U+DC00 + byte (a malformed
// sequence never holds an ASCII byte, so only U+DC80..U+DCFF occur).
std::wstring decodeUtf8(const char* s, size_t n, bool escapeBytes = false)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    // Text is mostly ASCII: that run is copied as it is.
    std::wstring out(n, L'\0');
    size_t i = 0;
    while (i < n && p[i] < 0x80) {
        out[i] = static_cast<wchar_t>(p[i]);
        ++i;
    }
    if (i == n) return out;
    // The string was sized for pure ASCII; the unused zeros are cut off here so that the rest can
    // be appended.
    out.resize(i);
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        int extra;
        char32_t c;
        char32_t min;
        // `min` is the smallest value that needs this many bytes, used below to reject overlong
        // forms. A stray continuation byte or a lead of F8 and above gets extra = -1.
        if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; min = 0x10000; }
        else { extra = -1; c = 0; min = 0; }
        size_t j = 1;
        for (; extra > 0 && j <= static_cast<size_t>(extra); ++j) {
            // Stops in front of the byte that does not fit, so that byte is decoded afresh. E2 82
            // 41 ends with j = 2: one U+FFFD (or U+DCE2 U+DC82 when escaping), then 'A'.
            if (i + j >= n || (p[i + j] & 0xC0) != 0x80) break;
            c = (c << 6) | (p[i + j] & 0x3F);
        }
        // Besides cut-off sequences this rejects complete ones with a forbidden value: C0 80
        // (overlong zero), ED A0 80 (the surrogate U+D800) and values above U+10FFFF.
        if (extra < 0 || j <= static_cast<size_t>(extra) || c < min || !isScalar(c)) {
            size_t bad = (j > 1) ? j : 1;
            if (escapeBytes) {
                for (size_t k = 0; k < bad; ++k) out += static_cast<wchar_t>(0xDC00 + p[i + k]);
            } else {
                out += static_cast<wchar_t>(kReplacement);
            }
            i += bad;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Characters without a rule here come back unchanged. As the mapping is one to one, lower-casing
// never changes the length of a text.
wchar_t lowerOf(wchar_t c)
{
    if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c + 32);
    if (c < 0x80) return c;
    // 0xD7 is the multiplication sign, which sits among the capital letters but has no lower case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<wchar_t>(c + 32);
    // The excluded characters do not follow the neighbour pairing; 0x178 gets its own line below
    // because its lower case, 0xFF, lies in Latin-1. Examples: 0x104 is even and becomes 0x105,
    // while 0x141 lies in an odd-upper range and becomes 0x142.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178) {
        // Latin Extended-A pairs: even upper, odd lower, except 0x139..0x148 and 0x179..0x17E.
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper ? (c % 2 == 1) : (c % 2 == 0)) return static_cast<wchar_t>(c + 1);
        return c;
    }
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<wchar_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<wchar_t>(c + 32);
    // This Cyrillic row lies 80 below its lower case, not 32: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F) return static_cast<wchar_t>(c + 80);
    return c;
}

struct LanguageEntry {
    uint32_t id;
    const wchar_t* tag;
};

// Ids are compared whole, so a regional variant that is not listed counts as unknown even when its
// base language is here.
constexpr LanguageEntry kLanguages[] = {
    {1025, L"AR"}, {1026, L"BG"}, {1027, L"CA"}, {1029, L"CS"}, {1030, L"DA"}, {1031, L"DE"},
    {1032, L"EL"}, {2052, L"ZH-CN"}, {1033, L"EN"}, {1034, L"ES"}, {1035, L"FI"}, {1036, L"FR"},
    {1037, L"HE"}, {1050, L"HR"}, {1038, L"HU"}, {1028, L"ZH-TW"}, {1040, L"IT"}, {1041, L"JA"},
    {1042, L"KO"}, {1044, L"NB"}, {1043, L"NL"}, {1045, L"PL"}, {1046, L"PT-BR"}, {2070, L"PT-PT"},
    {1049, L"RU"}, {1051, L"SK"}, {1060, L"SL"}, {2074, L"SR"}, {1053, L"SV"}, {1054, L"TH"},
    {1055, L"TR"}, {1048, L"RO"},
};

}  // namespace

// Wide text is taken as UTF-32, so a UTF-16 surrogate pair is not joined: each half becomes its
// own U+FFFD. The reserve is a lower bound, as a character may need up to four bytes.
std::string orvaneutils::toString(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) appendUtf8(out, static_cast<char32_t>(c));
    return out;
}

std::string orvaneutils::toString(const wchar_t* text) { return text ? toString(std::wstring(text)) : std::string(); }

std::wstring orvaneutils::toWideString(const std::string& text) { return decodeUtf8(text.data(), text.size()); }

std::wstring orvaneutils::toWideString(const char* text)
{
    return text ? decodeUtf8(text, std::strlen(text)) : std::wstring();
}

std::wstring orvaneutils::toWidePath(const std::string& bytes) { return decodeUtf8(bytes.data(), bytes.size(), true); }

std::wstring orvaneutils::toWidePath(const char* bytes)
{
    return bytes ? decodeUtf8(bytes, std::strlen(bytes), true) : std::wstring();
}

std::string orvaneutils::toNarrowPath(const std::wstring& path)
{
    // Paths are mostly ASCII: that run is copied as it is.
    std::string out(path.size(), '\0');
    size_t ascii = 0;
    // wchar_t may be signed; the cast keeps a negative value from passing as ASCII.
    while (ascii < path.size() && static_cast<uint32_t>(path[ascii]) < 0x80) {
        out[ascii] = static_cast<char>(path[ascii]);
        ++ascii;
    }
    if (ascii == path.size()) return out;
    out.resize(ascii);
    for (wchar_t w : std::wstring_view(path).substr(ascii)) {
        char32_t c = static_cast<char32_t>(w);
        // Only escapes of bytes 80 to FF are turned back, the ones toWidePath produces: U+DCFF
        // becomes the byte FF. U+DC2F does not become '/' but is encoded as U+FFFD.
        if (c >= 0xDC80 && c <= 0xDCFF) out += static_cast<char>(c - 0xDC00);
        else appendUtf8(out, c);
    }
    return out;
}

std::wstring orvaneutils::toWideString(int value) { return std::to_wstring(value); }

std::wstring orvaneutils::toWideString(double value)
{
    // Tested before the sign is looked at, so a negative NaN also gives "nan".
    if (std::isnan(value)) return L"nan";
    if (std::isinf(value)) return value < 0 ? L"-inf" : L"inf";
    // to_chars is locale-free and gives the shortest text that reads back as
    // the same double, in plain notation unless the exponent form is shorter.
    char buf[64];
    // The shortest form of a double needs at most 24 characters, so the buffer suffices and the
    // error code is not consulted.
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return toWideString(std::string(buf, result.ptr));
}

std::wstring orvaneutils::toLowercase(const std::wstring& text)
{
    std::wstring out(text);
    for (auto& c : out) c = lowerOf(c);
    return out;
}

wchar_t orvaneutils::toLowercaseChar(wchar_t c) { return lowerOf(c); }

bool orvaneutils::caseInsensitiveStringEquals(const std::wstring& a, const std::wstring& b)
{
    // Valid as a shortcut because lowerOf never changes the number of characters.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerOf(a[i]) != lowerOf(b[i])) return false;
    return true;
}

// The text is not trimmed, so " true" gives the default, as does an empty text.
bool orvaneutils::toBool(const std::wstring& text, bool defaultValue)
{
    std::wstring t = toLowercase(text);
    if (t == L"true" || t == L"yes" || t == L"1") return true;
    if (t == L"false" || t == L"no" || t == L"0") return false;
    return defaultValue;
}

// Pieces are added behind whatever `out` already holds. "a,,b" at "," gives "a", "" and "b"; an
// empty text gives one empty piece. Matches do not overlap: "aaa" at "aa" gives "" and "a".
void orvaneutils::split(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& separator)
{
    // An empty separator would be found at every position without moving `pos` forward, and the
    // loop would never end.
    if (separator.empty()) {
        out.push_back(text);
        return;
    }
    size_t pos = 0;
    while (true) {
        size_t next = text.find(separator, pos);
        if (next == std::wstring::npos) {
            out.push_back(text.substr(pos));
            return;
        }
        out.push_back(text.substr(pos, next - pos));
        pos = next + separator.size();
    }
}

void orvaneutils::split(const std::wstring& text, std::vector<std::wstring>& out, wchar_t separator)
{
    split(text, out, std::wstring(1, separator));
}

void orvaneutils::secureEraseString(std::wstring& text)
{
    // Writing through a volatile pointer keeps the compiler from dropping the stores when the
    // string is not read again.
    volatile wchar_t* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
}

void orvaneutils::secureEraseString(std::string& text)
{
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
}

std::wstring orvaneutils::errorCodeAsString(int code)
{
    char buf[256];
    // GNU strerror_r returns the text, which may not be buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    return toWideString(text ? text : "unknown error");
}

std::wstring orvaneutils::getLanguageTag(uint32_t languageId)
{
    for (const auto& e : kLanguages)
        if (e.id == languageId) return e.tag;
    return L"";
}

std::wstring orvaneutils::getLanguageFileName(uint32_t languageId, const std::wstring& resourceSet)
{
    std::wstring tag = getLanguageTag(languageId);
    // The fallback to English is made here and not in getLanguageTag, whose callers can still tell
    // an unknown id by the empty tag.
    return resourceSet + L"_" + (tag.empty() ? std::wstring(L"EN") : tag);
}
