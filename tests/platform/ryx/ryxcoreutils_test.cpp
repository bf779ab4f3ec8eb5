/*
 * Exercises the text conversions and the property file reader with files written into a scratch
 * directory. A test writes its files, hands the reader a path directly or through the
 * OMBRIX_BOOTSTRAP_FILE variable, and then looks keys up. That variable belongs to the whole
 * process, so it is set before a default-constructed reader is made and unset again afterwards.
 * Log captures show which files and lines the reader complains about.
 */
#include "ryx/ryxcoreutils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testsupport.h"

namespace {

TEST(RyxCoreUtils, TextConversionsRoundTripExactly)
{
    // The explicit lengths matter. L"a\0b" without its 3 would be built as just "a", because that
    // constructor stops at the first zero. The other 3 counts one wchar_t per character, the emoji
    // included, which holds where wchar_t has 32 bits, as on Linux.
    for (const std::wstring& text : {std::wstring(L""), std::wstring(L"URI=orvane:call?x=1"),
                                     std::wstring(L"\u00E9\u4E2D\U0001F600", 3), std::wstring(L"a\0b", 3)}) {
        EXPECT_EQ(RYXCoreUtils::toWideString(RYXCoreUtils::toString(text)), text);
    }
    // Ten bytes that become six wide characters: "caf", a two-byte letter, a space and a four-byte
    // emoji. This checks the opposite direction, starting from UTF-8.
    const std::string utf8 = "caf\xC3\xA9 \xF0\x9F\x98\x80";
    EXPECT_EQ(RYXCoreUtils::toString(RYXCoreUtils::toWideString(utf8)), utf8);
    EXPECT_TRUE(RYXCoreUtils::toBool(L"TRUE"));
    EXPECT_FALSE(RYXCoreUtils::toBool(L"maybe"));
    // The second argument is the answer for text that is not recognised: "maybe" gives false
    // without it and true with it.
    EXPECT_TRUE(RYXCoreUtils::toBool(L"maybe", true));
}

TEST(RyxCoreUtils, PropertyFileReadsKeysAndValues)
{
    std::string dir = ombrix_test::scratchDir();
    // The lines mix both line endings, both comment marks, a blank line, spaces around key and
    // value, a value with its own '=', a line with no '=', an empty value and a non-ASCII value.
    std::string path = ombrix_test::writeFile(dir + "bootstrap.properties",
                                              "# comment\r\n"
                                              "! also a comment\n"
                                              "\n"
                                              "  TEST_MODE = true \r\n"
                                              "url=http://host/a?b=c\n"
                                              "no separator here\n"
                                              "empty=\n"
                                              "TEST_MODE2=caf\xC3\xA9\n");
    ::setenv("OMBRIX_BOOTSTRAP_FILE", path.c_str(), 1);
    ASSERT_EQ(RYXCoreUtils::FileUtils::getBootstrapFilePath(), RYXCoreUtils::toWideString(path));

    RYXCoreUtils::PropertyFileUtil properties;
    // A marker value, so that a lookup that reports success without writing would show.
    std::wstring value = L"untouched";
    EXPECT_TRUE(properties.getValue(L"TEST_MODE", value));
    EXPECT_EQ(value, L"true");
    EXPECT_TRUE(properties.getValue(L"url", value));
    EXPECT_EQ(value, L"http://host/a?b=c");
    // A key with nothing after '=' is found and overwrites the value with empty text, which
    // differs from a key that is absent.
    EXPECT_TRUE(properties.getValue(L"empty", value));
    EXPECT_EQ(value, L"");
    EXPECT_TRUE(properties.getValue(L"TEST_MODE2", value));
    EXPECT_EQ(value, L"caf\u00E9");

    // Set again because a failed lookup must leave the caller's value as it was; both failures
    // below are checked by the one comparison.
    value = L"untouched";
    EXPECT_FALSE(properties.getValue(L"no separator here", value));
    EXPECT_FALSE(properties.getValue(L"test_mode", value)) << "keys are case-sensitive";
    EXPECT_EQ(value, L"untouched");

    RYXCoreUtils::PropertyFileUtil missing(RYXCoreUtils::toWideString(dir + "absent.properties"));
    EXPECT_FALSE(missing.getValue(L"TEST_MODE", value));

    ::unsetenv("OMBRIX_BOOTSTRAP_FILE");
    // Without the variable the path is still absolute and ends in the default file name. The
    // folder between is not checked.
    std::wstring fallback = RYXCoreUtils::FileUtils::getBootstrapFilePath();
    EXPECT_EQ(fallback.substr(fallback.rfind(L'/') + 1), L"bootstrap.properties");
    EXPECT_EQ(fallback[0], L'/');
}

// What cannot be read is named with its reason; nothing blocks on a FIFO.
TEST(RyxCoreUtils, PropertyFilesThatCannotBeReadAreNamed)
{
    std::string dir = ombrix_test::scratchDir();
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // reader that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo((dir + "fifo.properties").c_str(), 0600), 0);
    ::mkdir((dir + "folder.properties").c_str(), 0700);
    // Two bytes of "K=", 1048576 bytes of value and a newline make 1048579 bytes, three more than
    // 1 MiB.
    ombrix_test::writeFile(dir + "huge.properties", "K=" + std::string(1024 * 1024, 'v') + "\n");
    struct Case {
        std::string file;
        std::string record;  // "" for none
    };
    // An absent file is an ordinary case and leaves no record; the other three exist but cannot be
    // used, and are reported.
    const Case cases[] = {
        {"absent.properties", ""},
        {"fifo.properties", "The property file " + dir + "fifo.properties cannot be read: it is not a regular file"},
        {"folder.properties", "The property file " + dir + "folder.properties cannot be read: it is not a regular file"},
        {"huge.properties", "The property file " + dir + "huge.properties cannot be read: it is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The capture starts before the reader is constructed, so a record is caught whether it is
        // written there or during the lookup. Each case has a capture of its own, which keeps the
        // counts apart.
        qel::LogCapture log;
        RYXCoreUtils::PropertyFileUtil properties(orvaneutils::toWidePath(dir + c.file));
        std::wstring value;
        EXPECT_FALSE(properties.getValue(L"K", value));
        // Counting with 0 and an empty text also matches the level 2 record checked below, so this
        // shows that nothing else was logged under that name.
        EXPECT_EQ(log.count("RYXCoreUtils-PropertyFile", 0, ""), c.record.empty() ? 0u : 1u);
        if (!c.record.empty()) {
            EXPECT_TRUE(log.contains("RYXCoreUtils-PropertyFile", 2, c.record));
        }
    }

    // A folder whose name is not UTF-8; a line that is no key=value is named.
    std::string odd = dir + "caf\xE9/bootstrap.properties";
    ombrix_test::writeFile(odd, "TEST_MODE=1\nnot a pair\n");
    ::setenv("OMBRIX_BOOTSTRAP_FILE", odd.c_str(), 1);
    qel::LogCapture log;
    // The variable is unset right after this line, so the reader must have taken the path by the
    // end of its constructor.
    RYXCoreUtils::PropertyFileUtil properties;
    ::unsetenv("OMBRIX_BOOTSTRAP_FILE");
    std::wstring value;
    EXPECT_TRUE(properties.getValue(L"TEST_MODE", value));
    EXPECT_EQ(value, L"1");
    EXPECT_TRUE(log.contains("RYXCoreUtils-PropertyFile", 3,
                             "Line 2 of the property file " + dir + "caf\\xE9/bootstrap.properties is not <key>=<value>"));

    // The text starts with a UTF-8 byte order mark, which must not become part of the key "a". The
    // literal is split because a hex escape would otherwise swallow the following 'a' as another
    // digit. The last line has no newline, and only its first '=' separates, giving "2=3".
    auto fromText = RYXCoreUtils::PropertyFileUtil::fromText("\xEF\xBB\xBF" "a = 1\r\nb=2=3");
    EXPECT_TRUE(fromText.getValue(L"a", value));
    EXPECT_EQ(value, L"1");
    EXPECT_TRUE(fromText.getValue(L"b", value));
    EXPECT_EQ(value, L"2=3");
}

}  // namespace
