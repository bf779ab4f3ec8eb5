/*
 * Checks the BSTR allocation functions and the CComBSTR owner built on them. The tests allocate
 * strings by byte or character count, read the length back and look at the raw memory, because a
 * BSTR carries its length with it and may hold zeros or an odd number of bytes. They also fix how
 * null, the empty text and impossible sizes behave. Each allocated string is either freed by hand
 * or handed to a CComBSTR.
 */
#include "com/bstr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Every byte from `from` up to the end of the character that holds byte
// `bytes - 1`, plus the terminating character, reads as zero.
void expectZeroFrom(BSTR s, size_t from)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    // Rounds up to a whole character and adds one for the terminator. With a 4-byte wchar_t, from
    // = 5 gives (8 / 4 + 1) * 4 = 12, so bytes 5 to 11 are checked.
    size_t end = ((from + sizeof(wchar_t) - 1) / sizeof(wchar_t) + 1) * sizeof(wchar_t);
    for (size_t i = from; i < end; ++i) EXPECT_EQ(p[i], 0) << "byte " << i;
}

TEST(Bstr, ByteLengthKeepsOddLengthsAndEmbeddedZeros)
{
    const char data[] = {'a', 0, 'b', 0, 0, 'c', 'd'};
    for (UINT bytes : {0u, 1u, 3u, 4u, 5u, 7u}) {
        BSTR s = SysAllocStringByteLen(data, bytes);
        ASSERT_NE(s, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % alignof(wchar_t), 0u);
        EXPECT_EQ(SysStringByteLen(s), bytes);
        // The character count rounds down: 7 bytes are one whole 4-byte character.
        EXPECT_EQ(SysStringLen(s), bytes / sizeof(wchar_t));
        EXPECT_EQ(std::memcmp(s, data, bytes), 0) << bytes;
        expectZeroFrom(s, bytes);

        // A copy keeps the odd length and the zeros.
        CComBSTR owner;
        // Attach takes the string over, so the loop has no SysFreeString.
        owner.Attach(s);
        CComBSTR copy(owner);
        EXPECT_EQ(copy.ByteLength(), bytes);
        EXPECT_EQ(std::memcmp(copy.m_str, data, bytes), 0);
    }
}

TEST(Bstr, NullDataGivesZeroedContent)
{
    BSTR s = SysAllocStringByteLen(nullptr, 6);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    expectZeroFrom(s, 0);
    SysFreeString(s);

    BSTR t = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SysStringLen(t), 3u);
    EXPECT_EQ(std::wstring(t, 3), std::wstring(3, L'\0'));
    SysFreeString(t);
}

TEST(Bstr, CharacterLengthKeepsEmbeddedZerosAndTerminates)
{
    const wchar_t text[] = L"a\0b\0";
    BSTR s = SysAllocStringLen(text, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    EXPECT_EQ(SysStringByteLen(s), 4 * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(s, 4), std::wstring(text, 4));
    EXPECT_EQ(s[4], L'\0');
    SysFreeString(s);

    // SysAllocString stops at the first zero.
    BSTR z = SysAllocString(text);
    EXPECT_EQ(SysStringLen(z), 1u);
    SysFreeString(z);

    CComBSTR fromString(std::wstring(text, 4));
    EXPECT_EQ(fromString.Length(), 4u);
    EXPECT_EQ(fromString.str(), std::wstring(text, 4));
    CComBSTR assigned;
    assigned = fromString;
    EXPECT_EQ(assigned.str(), std::wstring(text, 4));
    // Assignment makes a copy of its own; a shared pointer would be freed twice.
    EXPECT_NE(assigned.m_str, fromString.m_str);
}

TEST(Bstr, NullReadsAsEmptyEverywhere)
{
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);

    CComBSTR none(static_cast<const OLECHAR*>(nullptr));
    EXPECT_EQ(none.m_str, nullptr);
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_EQ(none.str(), L"");
    EXPECT_EQ(none.Copy(), nullptr);
    CComBSTR copy(none);
    EXPECT_EQ(copy.m_str, nullptr);

    // The empty text is a real, empty BSTR, not null.
    CComBSTR empty(L"");
    ASSERT_NE(empty.m_str, nullptr);
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.m_str[0], L'\0');
}

TEST(Bstr, ImpossibleSizesFailInsteadOfWrapping)
{
    // The terminator no longer fits beside UINT_MAX bytes in 32 bits. In the next call, 2147483647
    // characters of 4 bytes need 8589934588 bytes, also too many.
    EXPECT_EQ(SysAllocStringByteLen(nullptr, UINT_MAX), nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, UINT_MAX / 2), nullptr);
}

}  // namespace
