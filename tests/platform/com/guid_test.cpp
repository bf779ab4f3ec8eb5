/*
 * Checks how GUIDs are parsed, printed, compared and ordered. Most tests measure against one
 * sample whose bytes all differ, so that swapped or misplaced fields would show. Parsing accepts
 * only the braced form, and on failure it must overwrite the output with the null GUID.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "com/com.h"

namespace {

constexpr GUID kSample = makeGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");

TEST(Guid, TextRoundTripInEitherCase)
{
    for (const wchar_t* text : {L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", L"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}",
                                L"{0A1b2C3d-4e5F-6071-8293-a4B5c6D7e8F9}"}) {
        CLSID parsed{};
        ASSERT_EQ(CLSIDFromString(text, &parsed), S_OK) << text;
        EXPECT_EQ(parsed, kSample) << text;
    }
    EXPECT_EQ(StringFromGUID(kSample), L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(kSample.Data1, 0x0A1B2C3Du);
    // The last eight bytes follow the order of the text, from 82 to F9.
    EXPECT_EQ(kSample.Data4[0], 0x82);
    EXPECT_EQ(kSample.Data4[7], 0xF9);

    GUID back{};
    ASSERT_EQ(IIDFromString(StringFromGUID(kSample).c_str(), &back), S_OK);
    EXPECT_EQ(back, kSample);
    EXPECT_EQ(StringFromGUID(GUID_NULL), L"{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, MalformedTextIsRejectedAndLeavesTheNullGuid)
{
    const wchar_t* const malformed[] = {
        L"",
        L"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",     // no braces
        L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",    // one digit short
        L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F90}",  // one digit too many
        L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} ",  // trailing blank
        L" {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",   // leading blank
        L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8G9}",   // not a hex digit
        L"{0A1B2C3D4-E5F-6071-8293-A4B5C6D7E8F9}",   // dash misplaced
        L"{0A1B2C3D-4E5F-6071-8293_A4B5C6D7E8F9}",   // wrong separator
        L"(0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9)",   // wrong brackets
        L"{+A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",   // sign where a digit stands
        L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F\uFF19}",  // a digit outside ASCII
    };
    for (const wchar_t* text : malformed) {
        // Starts from a valid GUID, so that the null GUID afterwards proves the failing call
        // cleared it.
        CLSID out = kSample;
        EXPECT_EQ(CLSIDFromString(text, &out), CO_E_CLASSSTRING) << text;
        EXPECT_EQ(out, GUID_NULL) << text;
    }
    // A zero inside the text ends it there.
    std::wstring cut = L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    // Index 20 is the first digit of the fourth group, so the parser sees only
    // "{0A1B2C3D-4E5F-6071-".
    cut[20] = L'\0';
    CLSID out = kSample;
    EXPECT_EQ(CLSIDFromString(cut.c_str(), &out), CO_E_CLASSSTRING);
    EXPECT_EQ(out, GUID_NULL);
}

TEST(Guid, NullArguments)
{
    CLSID out = kSample;
    EXPECT_EQ(CLSIDFromString(nullptr, &out), E_POINTER);
    EXPECT_EQ(out, GUID_NULL);
    EXPECT_EQ(CLSIDFromString(L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", nullptr), E_POINTER);
}

TEST(Guid, OrderingFollowsFieldValues)
{
    // Data1 decides before any later byte, whatever the byte order in memory.
    GUID small = makeGuid("{000000FF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
    // On a little-endian machine 0xFF is stored as FF 00 00 00 and 0x100 as 00 01 00 00, so
    // comparing raw memory would put these two the wrong way round.
    GUID large = makeGuid("{00000100-0000-0000-0000-000000000000}");
    EXPECT_TRUE(small < large);
    EXPECT_FALSE(large < small);
    // std::map needs a strict order, in which no key is less than itself.
    EXPECT_FALSE(small < small);
    EXPECT_TRUE(makeGuid("{00000000-0000-0000-0000-000000000001}") < makeGuid("{00000000-0000-0000-0001-000000000000}"));

    // Inserted out of order; the loop must visit null, small and large, which carry 0, 1 and 2.
    std::map<GUID, int> byId{{large, 2}, {small, 1}, {GUID_NULL, 0}};
    int expected = 0;
    for (const auto& [id, value] : byId) EXPECT_EQ(value, expected++);
}

}  // namespace
