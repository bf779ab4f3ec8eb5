/*
 * Checks the text helpers: conversion between UTF-8 and wide text, the lossless path variant,
 * number formatting, splitting, language names, case, truth values and erasing. Two conversions
 * with different aims are set side by side. toWideString and toString replace what is malformed
 * with U+FFFD, so bytes can be lost, while toWidePath and toNarrowPath must give back the same
 * bytes. Most tests run a table of inputs, and the expected values do not depend on the locale.
 */
#include "orvaneutils/stringutils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace orvaneutils;

TEST(StringUtils, Utf8RoundTripAcrossEveryEncodedLength)
{
    // The text with an embedded zero passes its length, 4 + 1 + 4 = 9, because the constructor
    // would otherwise stop at the zero.
    const std::wstring texts[] = {
        L"",
        L"plain ASCII",
        std::wstring(L"with\0zero", 9),
        L"\u00E9\u00DF\u0100\u07FF",      // two bytes
        L"\u0800\u20AC\uD7FF\uE000\uFFFD",  // three bytes, around the surrogates
        L"\U00010000\U0001F600\U0010FFFF",  // four bytes
    };
    for (const auto& text : texts) {
        std::string narrow = toString(text);
        EXPECT_EQ(toWideString(narrow), text);
    }
    // 0x20AC is split into the bits 0010, 000010 and 101100, which gives E2, 82 and AC.
    EXPECT_EQ(toString(L"\u20AC"), "\xE2\x82\xAC");
    EXPECT_EQ(toString(L"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(toWideString(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(toString(static_cast<const wchar_t*>(nullptr)), "");
}

TEST(StringUtils, MalformedUtf8BecomesReplacementCharacters)
{
    struct Case {
        const char* what;
        std::string in;
        std::wstring out;
    };
    // A sequence with a valid lead byte becomes one U+FFFD as a whole, even if it is overlong, cut
    // short or out of range, and the ASCII after it is kept. F8 is no lead byte, so each of its
    // five bytes is replaced singly. Literals such as \x82 are closed before the b, which would
    // otherwise be read as another hex digit.
    const Case cases[] = {
        {"lone continuation", "a\x80" "b", L"a\uFFFDb"},
        {"truncated at the end", "a\xE2\x82", L"a\uFFFD"},
        {"truncated before ASCII", "\xE2\x82" "b", L"\uFFFDb"},
        {"overlong zero", "\xC0\x80", L"\uFFFD"},
        {"overlong slash", "\xE0\x80\xAF", L"\uFFFD"},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD"},
        {"invalid lead byte", "\xFF" "a", L"\uFFFDa"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(toWideString(c.in), c.out) << c.what;

    // Wide code units that are no scalar value.
    EXPECT_EQ(toString(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    // Just past the last code point, U+10FFFF. The -1 below covers the value with all bits set.
    EXPECT_EQ(toString(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
    EXPECT_EQ(toString(std::wstring(1, static_cast<wchar_t>(-1))), "\xEF\xBF\xBD");
}

// File names come back byte for byte: a byte that is not UTF-8 travels as
// U+DC00 + byte through wide text.
TEST(StringUtils, PathsKeepEveryByteThroughWideText)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring wide;
    };
    // Byte E9 becomes U+DC00 + E9 = U+DCE9. The encoded surrogate ED B2 80 would decode to U+DC80,
    // which is also the escape for a lone byte 80. Its three bytes are therefore escaped one by
    // one; otherwise the way back would yield a single byte.
    const Case cases[] = {
        {"UTF-8 decodes as text", "/home/caf\xC3\xA9/\xE2\x82\xAC", L"/home/caf\u00E9/\u20AC"},
        {"a Latin-1 byte", "/home/caf\xE9/x.xml", L"/home/caf\xDCE9/x.xml"},
        {"truncated sequence", "a\xE2\x82" "b", L"a\xDCE2\xDC82" "b"},
        {"overlong form", "\xC0\x80", L"\xDCC0\xDC80"},
        {"an encoded surrogate", "\xED\xB2\x80", L"\xDCED\xDCB2\xDC80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L"\xDCF4\xDC90\xDC80\xDC80"},
        {"every high byte alone", "\x80\xBF\xFE\xFF", L"\xDC80\xDCBF\xDCFE\xDCFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toWidePath(c.bytes), c.wide) << c.what;
        EXPECT_EQ(toWidePath(c.bytes.c_str()), c.wide) << c.what;
        EXPECT_EQ(toNarrowPath(c.wide), c.bytes) << c.what;
    }
    // Every byte value, and every pair, comes back.
    std::string all;
    // Starts at 1, as a path cannot contain a zero byte.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    // The steps of 7 and 5 spread the pairs over the high bytes, lead and continuation bytes
    // alike. The '/' after each pair keeps it from joining the next one into a longer sequence.
    for (int a = 0x80; a < 256; a += 7)
        for (int b = 0x80; b < 256; b += 5) all += {static_cast<char>(a), static_cast<char>(b), '/'};
    EXPECT_EQ(toNarrowPath(toWidePath(all)), all);
    // The text conversions still give U+FFFD, and surrogates outside the
    // escape range are no bytes.
    EXPECT_EQ(toString(toWidePath("caf\xE9")), "caf\xEF\xBF\xBD");
    // One below U+DC80, the lowest escape: it would stand for byte 7F, which is ASCII and is not
    // escaped.
    EXPECT_EQ(toNarrowPath(std::wstring(1, static_cast<wchar_t>(0xDC7F))), "\xEF\xBF\xBD");
    EXPECT_EQ(toNarrowPath(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(toWidePath(static_cast<const char*>(nullptr)), L"");
}

TEST(StringUtils, DoubleTextIsShortAndReadsBackExactly)
{
    // Includes the largest double, the smallest normal one and the smallest subnormal, 5e-324,
    // where too few digits would read back as another value.
    const double values[] = {0.0,  -0.0,    0.1,     1.5,      -2.25,  1e21,    123456789.0, 1.0 / 3.0,
                             1e-7, DBL_MAX, DBL_MIN, 5e-324,  -1e308, 0.3,     2.0 / 3.0,   100.0};
    for (double v : values) {
        std::wstring text = toWideString(v);
        EXPECT_EQ(text.find(L','), std::wstring::npos) << text;
        double back = std::wcstod(text.c_str(), nullptr);
        EXPECT_EQ(back, v) << text;
        // -0.0 == 0.0 is true, so the comparison above cannot notice a lost sign.
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << text;
    }
    EXPECT_EQ(toWideString(0.1), L"0.1");
    EXPECT_EQ(toWideString(1.5), L"1.5");
    EXPECT_EQ(toWideString(100.0), L"100");
    EXPECT_EQ(toWideString(-0.0), L"-0");
    EXPECT_EQ(toWideString(std::numeric_limits<double>::infinity()), L"inf");
    EXPECT_EQ(toWideString(std::nan("")), L"nan");
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
    // applied only after the literal.
    EXPECT_EQ(toWideString(-2147483647 - 1), L"-2147483648");
}

TEST(StringUtils, SplitKeepsEmptyPieces)
{
    struct Case {
        std::wstring text;
        std::wstring separator;
        std::vector<std::wstring> pieces;
    };
    // n separators give n + 1 pieces, so "a,,b," with three commas gives four, two of them empty.
    // Spaces are kept, a longer separator matches only as a whole, and an empty one leaves the
    // text in one piece.
    const Case cases[] = {
        {L"a,b", L",", {L"a", L"b"}},
        {L"", L",", {L""}},
        {L",", L",", {L"", L""}},
        {L"a,,b,", L",", {L"a", L"", L"b", L""}},
        {L" a , b ", L",", {L" a ", L" b "}},
        {L"a::b:c", L"::", {L"a", L"b:c"}},
        {L"abc", L"", {L"abc"}},
    };
    for (const auto& c : cases) {
        // The entry already present must survive, as split appends to the list.
        std::vector<std::wstring> out{L"kept"};
        split(c.text, out, c.separator);
        std::vector<std::wstring> expected{L"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << orvaneutils::toString(c.text);
    }
    std::vector<std::wstring> out;
    split(L"x;y", out, L';');
    EXPECT_EQ(out, (std::vector<std::wstring>{L"x", L"y"}));
}

TEST(StringUtils, LanguageFileNames)
{
    EXPECT_EQ(getLanguageFileName(1033, L"OBRRES"), L"OBRRES_EN");
    EXPECT_EQ(getLanguageFileName(1031, L"OBRRES"), L"OBRRES_DE");
    EXPECT_EQ(getLanguageFileName(2052, L"OBRRES"), L"OBRRES_ZH-CN");
    // 1046 and 2070 are both Portuguese, so the name needs the region as well as the language.
    EXPECT_EQ(getLanguageFileName(1046, L"OBRRES"), L"OBRRES_PT-BR");
    EXPECT_EQ(getLanguageFileName(2070, L"OBRRES"), L"OBRRES_PT-PT");
    // Ids the table lacks get the English name.
    EXPECT_EQ(getLanguageFileName(9999, L"OBRRES"), L"OBRRES_EN");
    EXPECT_EQ(getLanguageFileName(0, L"OBRRES"), L"OBRRES_EN");
    // Unlike the file name, the tag has no English fallback, so a caller can tell an unknown id
    // from an English one.
    EXPECT_EQ(getLanguageTag(9999), L"");
}

TEST(StringUtils, CaseAndTruthAreLocaleFree)
{
    EXPECT_EQ(toLowercase(L"ABC \u00C9\u00DE\u0100\u0139\u017D\u0178\u0391\u0410\u0401 x\u00D7"),
              L"abc \u00E9\u00FE\u0101\u013A\u017E\u00FF\u03B1\u0430\u0451 x\u00D7");
    EXPECT_TRUE(caseInsensitiveStringEquals(L"Ombrix-Config", L"OMBRIX-config"));
    EXPECT_FALSE(caseInsensitiveStringEquals(L"abc", L"abcd"));
    EXPECT_FALSE(caseInsensitiveStringEquals(L"\u0130", L"i"));

    // The default passed is the opposite of the expected answer, here and in the next loop, so the
    // result must come from the text.
    for (const wchar_t* t : {L"true", L"TRUE", L"Yes", L"1"}) EXPECT_TRUE(toBool(t, false)) << t;
    for (const wchar_t* t : {L"false", L"No", L"0"}) EXPECT_FALSE(toBool(t, true)) << t;
    // Text that is not recognised returns the default, whichever it is. The leading space in \"
    // true\" is not trimmed.
    for (const wchar_t* t : {L"", L" true", L"2", L"on"}) {
        EXPECT_TRUE(toBool(t, true)) << t;
        EXPECT_FALSE(toBool(t, false)) << t;
    }
}

TEST(StringUtils, SecureEraseKeepsTheLengthAndZeroesEveryCharacter)
{
    std::wstring wide = L"secret";
    secureEraseString(wide);
    // Six zero characters, not an empty string: the length remains.
    EXPECT_EQ(wide, std::wstring(6, L'\0'));
    std::string narrow = "secret";
    secureEraseString(narrow);
    EXPECT_EQ(narrow, std::string(6, '\0'));
    EXPECT_EQ(errorCodeAsString(ENOENT), L"No such file or directory");
}

}  // namespace
