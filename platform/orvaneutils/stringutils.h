// Text utilities of the client utility library. Narrow text is UTF-8 always,
// whatever the locale; wide text is UTF-32. Nothing here depends on the locale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform_export.h"

namespace orvaneutils {

// Wide to UTF-8. A code unit that is no Unicode scalar value becomes U+FFFD.
OMBRIX_PLATFORM_API std::string toString(const std::wstring& text);
OMBRIX_PLATFORM_API std::string toString(const wchar_t* text);
// UTF-8 to wide; a malformed sequence becomes U+FFFD. A null pointer gives "".
OMBRIX_PLATFORM_API std::wstring toWideString(const std::string& text);
OMBRIX_PLATFORM_API std::wstring toWideString(const char* text);
OMBRIX_PLATFORM_API std::wstring toWideString(int value);

// File names are bytes, and a Linux file name need not be UTF-8. toWidePath
// decodes UTF-8 like toWideString, but keeps every byte of a malformed
// sequence as the lone surrogate U+DC00 + byte (U+DC80..U+DCFF: the
// surrogate-escape scheme), and toNarrowPath turns those code units back into
// their bytes, so a name taken from the system opens the same file when it is
// handed back. Other code units that are no Unicode scalar value become
// U+FFFD. Only these two are for paths: toString would turn an escaped byte
// into U+FFFD, and no file of that name exists. A null pointer gives "".
OMBRIX_PLATFORM_API std::wstring toWidePath(const std::string& bytes);
OMBRIX_PLATFORM_API std::wstring toWidePath(const char* bytes);
OMBRIX_PLATFORM_API std::string toNarrowPath(const std::wstring& path);
// Shortest text that reads back as the same double, with '.' whatever the
// locale; plain notation unless the exponent form is shorter ("100", "1e+21").
OMBRIX_PLATFORM_API std::wstring toWideString(double value);

// Lower-cases ASCII letters and the letters that have a simple one-to-one
// lower-case form (Latin-1, Latin Extended-A, Greek, Cyrillic).
OMBRIX_PLATFORM_API std::wstring toLowercase(const std::wstring& text);
// The same rule for one character; no allocation, safe in a signal handler.
OMBRIX_PLATFORM_API wchar_t toLowercaseChar(wchar_t c);
OMBRIX_PLATFORM_API bool caseInsensitiveStringEquals(const std::wstring& a, const std::wstring& b);
// "true", "yes", "1" (any case) are true; "false", "no", "0" false; anything
// else gives the default.
OMBRIX_PLATFORM_API bool toBool(const std::wstring& text, bool defaultValue);
// Appends the pieces between separators, empty pieces included, untrimmed.
OMBRIX_PLATFORM_API void split(const std::wstring& text, std::vector<std::wstring>& out, wchar_t separator);
OMBRIX_PLATFORM_API void split(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& separator);
// Overwrites every character with zero in place (the length stays).
OMBRIX_PLATFORM_API void secureEraseString(std::wstring& text);
OMBRIX_PLATFORM_API void secureEraseString(std::string& text);
// The system's text for an errno value or a Windows-style error code.
OMBRIX_PLATFORM_API std::wstring errorCodeAsString(int code);
// "<set>_<TAG>" for a Windows language id: 1033 and "OBRRES" give "OBRRES_EN".
// An id outside the table gives the English name.
OMBRIX_PLATFORM_API std::wstring getLanguageFileName(uint32_t languageId, const std::wstring& resourceSet);
// The language tag ("EN", "PT-BR", ...) of an id, empty when unknown.
OMBRIX_PLATFORM_API std::wstring getLanguageTag(uint32_t languageId);

}  // namespace orvaneutils
