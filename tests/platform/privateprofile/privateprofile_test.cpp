// The INI writer behind WritePrivateProfileStringW, on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "orvaneutils/privateprofile.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testsupport.h"

namespace {

using orvaneutils::PrivateProfile;

// Binary mode keeps line breaks and the byte-order mark as they are on disk, so a comparison
// covers every byte. A file that cannot be opened gives an empty string, not an error.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates first, so nothing of a longer earlier file stays behind the new bytes. The stream
// closes on return, so the code under test finds the complete content.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// UTF-8 text as the file's UTF-16LE bytes with the byte-order mark.
std::string utf16(const std::string& text)
{
    std::string out = "\xFF\xFE";
    // A wchar_t holds a whole code point on Linux, while the file needs 16-bit units, so one above
    // U+FFFF is split into two surrogates here. For U+1F600 the rest is 0xF600: its upper bits
    // 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00, written as the bytes 3D D8 00 DE.
    for (wchar_t c : orvaneutils::toWideString(text)) {
        // Writes the low byte first. The unit must be below 0x10000, otherwise the second byte
        // would lose its upper bits.
        auto put = [&out](uint32_t u) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        };
        auto u = static_cast<uint32_t>(c);
        if (u >= 0x10000) {
            u -= 0x10000;
            put(0xD800 + (u >> 10));
            put(0xDC00 + (u & 0x3FF));
        } else {
            put(u);
        }
    }
    return out;
}

std::wstring w(const std::string& utf8) { return orvaneutils::toWideString(utf8); }

// Works on real files in a scratch directory. That directory has to be empty when a test begins:
// one test counts the files in it, and others rely on their file not being there yet.
class PrivateProfileTest : public ::testing::Test {
protected:
    // The directory must end in a slash, because path() appends the file name to it directly.
    void SetUp() override { m_dir = ombrix_test::scratchDir(); }
    std::string path(const char* name = "settings.ini") const { return m_dir + name; }
    std::string m_dir;
};

// Goes through the Windows-style function, while most other tests call writeString. The exact
// bytes also show that a new file starts with its section, without a blank line before it.
TEST_F(PrivateProfileTest, AMissingFileIsCreatedAsUtf16WithItsMarkAndPrivate)
{
    ASSERT_TRUE(WritePrivateProfileStringW(L"Config", L"ProcessID", L"1a2b", w(path()).c_str()));
    EXPECT_EQ(utf16("[Config]\r\nProcessID=1a2b\r\n"), bytesOf(path()));
    struct stat st{};
    ASSERT_EQ(0, ::stat(path().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

// Both file texts pass through utf16() before use, so the rows stay readable and need no mark of
// their own.
struct EditCase {
    const char* name;
    const char* before;  // UTF-8; written as UTF-16LE with the mark
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST_F(PrivateProfileTest, EditsFindSectionAndKeyWithoutRegardToCase)
{
    // Apart from the replaced value, the old text stays byte for byte: a found section or key
    // keeps its spelling and the blanks before the equals sign, and old line feeds stay bare while
    // an added line ends in CR LF. A new key goes after the last entry of its section, before the
    // blank line that parts it from the next one, so z=3 lands right behind x=1. A last line
    // without a break gets one before a new section follows.
    const std::vector<EditCase> cases = {
        {"replace", "[config]\r\nprocessid=1\r\nLangID=2\r\n", "Config", "ProcessID", "9",
         "[config]\r\nprocessid=9\r\nLangID=2\r\n"},
        {"append to a section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "a", "z", "3",
         "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"new section after a last line without break", "[A]\r\nx=1", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"blanks around names", "[ Config ]\r\n  Key = old\r\n", "Config", "key", "new", "[ Config ]\r\n  Key =new\r\n"},
        {"a comment is no key", "[A]\r\n;x=1\r\n", "A", "x", "2", "[A]\r\n;x=1\r\nx=2\r\n"},
        {"line feeds only", "[A]\nx=1\n", "A", "y", "2", "[A]\nx=1\ny=2\r\n"},
        {"the first of two sections", "[A]\r\nx=1\r\n[A]\r\nx=2\r\n", "A", "x", "3", "[A]\r\nx=3\r\n[A]\r\nx=2\r\n"},
        {"empty value", "[A]\r\nx=1\r\n", "A", "x", "", "[A]\r\nx=\r\n"},
        {"other than ASCII", "[Päths]\r\nÜber=alt\r\n", "PÄTHS", "über", "😀 neu", "[Päths]\r\nÜber=😀 neu\r\n"},
        {"header section only", "[A]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the file anew for each row, so no row depends on what the one before it left.
        writeBytes(path(), utf16(c.before));
        ASSERT_TRUE(PrivateProfile::writeString(w(c.section), w(c.key), w(c.value), w(path())));
        EXPECT_EQ(utf16(c.after), bytesOf(path()));
    }
}

TEST_F(PrivateProfileTest, AFileWithoutTheMarkIsReadAsUtf8AndWrittenWithIt)
{
    // Here é is stored as the two bytes C3 A9. The expected file holds it as the one unit E9 00,
    // so the old text has to be decoded and not merely widened byte by byte.
    writeBytes(path(), "[A]\r\nx=é\r\n");
    ASSERT_TRUE(PrivateProfile::writeString(L"A", L"y", L"1", w(path())));
    EXPECT_EQ(utf16("[A]\r\nx=é\r\ny=1\r\n"), bytesOf(path()));
}

TEST_F(PrivateProfileTest, RefusedTextsWriteNothingAndAreLogged)
{
    // The reason is looked for as a part of the logged message, which ties each refusal to the
    // text that caused it: section, key or value.
    struct Refusal {
        const char* name;
        std::wstring section, key, value;
        const char* reason;
    };
    // The texts with a zero inside pass their length of 3, since a wstring built from the bare
    // pointer would end at the zero and hold just a harmless "a". A line break in any of the three
    // texts would let a caller add lines of its own to the file.
    const std::vector<Refusal> cases = {
        {"section with ]", L"a]b", L"k", L"v", "the section holds"},
        {"section with CR", L"a\rb", L"k", L"v", "the section holds"},
        {"section with LF", L"a\nb", L"k", L"v", "the section holds"},
        {"section with zero", std::wstring(L"a\0b", 3), L"k", L"v", "the section holds"},
        {"key with =", L"s", L"a=b", L"v", "the key holds"},
        {"key starting with ;", L"s", L";a", L"v", "the key holds"},
        {"key starting with blanks and ;", L"s", L"  ;a", L"v", "the key holds"},
        {"key starting with [", L"s", L"[a", L"v", "the key holds"},
        {"key with LF", L"s", L"a\nb", L"v", "the key holds"},
        {"key with zero", L"s", std::wstring(L"a\0b", 3), L"v", "the key holds"},
        {"value with CR LF", L"s", L"k", L"a\r\nb", "the value holds"},
        {"value with zero", L"s", L"k", std::wstring(L"a\0b", 3), "the value holds"},
    };
    // The file already has the section s and the key k, so a refused value that slipped through
    // would replace "old" and show in the byte comparison.
    writeBytes(path(), utf16("[s]\r\nk=old\r\n"));
    const std::string before = bytesOf(path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each row keeps the message of an earlier row from satisfying this one.
        qel::LogCapture capture;
        EXPECT_FALSE(PrivateProfile::writeString(c.section, c.key, c.value, w(path())));
        EXPECT_EQ(before, bytesOf(path()));
        EXPECT_TRUE(capture.contains("orvaneutils-PrivateProfile", 2, c.reason));
    }
    // On Windows a null key deletes the section and a null value deletes the key. Here each of the
    // four nulls is refused with one log record, and the file stays as it was.
    qel::LogCapture capture;
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, L"k", L"v", w(path()).c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"s", nullptr, L"v", w(path()).c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", nullptr, w(path()).c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v", nullptr));
    EXPECT_EQ(4u, capture.count("orvaneutils-PrivateProfile", 2, "Ignored a profile write with a null"));
    EXPECT_EQ(before, bytesOf(path()));
}

TEST_F(PrivateProfileTest, ALinkOrAFolderIsNeverWrittenThrough)
{
    // The link's target exists and has known content, so a write that followed the link would show
    // there. The link itself must survive too, because replacing it by a new file would also be a
    // write at that path.
    std::string target = path("target.ini");
    writeBytes(target, "untouched");
    std::filesystem::create_symlink(target, path("link.ini"));
    qel::LogCapture capture;
    EXPECT_FALSE(PrivateProfile::writeString(L"s", L"k", L"v", w(path("link.ini"))));
    EXPECT_TRUE(capture.contains("orvaneutils-PrivateProfile", 2, "it is a symbolic link"));
    EXPECT_EQ("untouched", bytesOf(target));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.ini")));

    std::filesystem::create_directory(path("folder.ini"));
    EXPECT_FALSE(PrivateProfile::writeString(L"s", L"k", L"v", w(path("folder.ini"))));
    EXPECT_TRUE(capture.contains("orvaneutils-PrivateProfile", 2, "it is not a regular file"));
}

// A FIFO planted at the path would block a reader that opens it until some
// writer comes; both writers refuse it at once instead. The watchdog opens
// the FIFO's other end when a writer hangs, so that the test ends.
TEST_F(PrivateProfileTest, AFifoAtThePathIsRefusedWithoutBlocking)
{
    std::string fifo = path("fifo.ini");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // Without its reserve the crash-time writer returns false for any path, and the check below
    // would then say nothing about the FIFO.
    PrivateProfile::reserveSignalSafeBuffers(4096);
    // Gives the writer's own result, or an empty optional when it did not return within 10
    // seconds. The caller can so tell a refusal from a hang.
    auto withinWatchdog = [&fifo](const std::function<bool()>& write) {
        // Runs the writer on a thread of its own. The future waits for that thread when it is
        // destroyed, so a hanging writer has to be released before this lambda can return.
        auto done = std::async(std::launch::async, write);
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return std::optional<bool>(done.get());
        // O_NONBLOCK keeps this open from waiting in its turn: for a FIFO that nobody reads it
        // fails at once, and with a reader present it succeeds and releases that reader's open.
        int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        done.wait();
        if (unblock >= 0) ::close(unblock);
        return std::optional<bool>();
    };
    qel::LogCapture capture;
    std::optional<bool> ordinary = withinWatchdog([&] { return PrivateProfile::writeString(L"s", L"k", L"v", w(fifo)); });
    ASSERT_TRUE(ordinary.has_value()) << "the writer blocked on the FIFO";
    EXPECT_FALSE(*ordinary);
    EXPECT_TRUE(capture.contains("orvaneutils-PrivateProfile", 2, "it is not a regular file"));
    std::optional<bool> crash =
        withinWatchdog([&] { return PrivateProfile::writeStringSignalSafe(L"s", L"k", L"v", fifo.c_str()); });
    ASSERT_TRUE(crash.has_value()) << "the crash-time writer blocked on the FIFO";
    EXPECT_FALSE(*crash);
    struct stat st{};
    // lstat looks at the path without opening it, so the check itself cannot block on the FIFO.
    ASSERT_EQ(0, ::lstat(fifo.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

TEST_F(PrivateProfileTest, TheFileIsReplacedAsAWholeAndNoTemporaryFileStays)
{
    ASSERT_TRUE(PrivateProfile::writeString(L"s", L"a", L"1", w(path())));
    struct stat first{}, second{};
    ::stat(path().c_str(), &first);
    ASSERT_TRUE(PrivateProfile::writeString(L"s", L"b", L"2", w(path())));
    ::stat(path().c_str(), &second);
    // A new inode number shows that a second file took the place of the first, so a reader sees
    // the old content or the new, not a half-written mix.
    EXPECT_NE(first.st_ino, second.st_ino) << "written in place";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        (void)entry;
        ++files;
    }
    // A temporary file left beside the profile by either write would make this 2.
    EXPECT_EQ(1u, files);
}

TEST_F(PrivateProfileTest, TheCrashTimeWriterEditsExactlyAsTheOrdinaryOne)
{
    std::string ordinary = path("ordinary.ini"), crash = path("crash.ini");
    EXPECT_FALSE(PrivateProfile::writeStringSignalSafe(L"s", L"k", L"v", crash.c_str())) << "used before its reserve";
    PrivateProfile::reserveSignalSafeBuffers(4096);
    // The rows build on each other: the first creates the file, the next two add a key and a
    // section, the fourth finds ProcessID in another case and turns 4d2 into 4d3, and the last two
    // add Eip empty and then fill it.
    const std::vector<std::vector<std::wstring>> writes = {
        {L"Config", L"ProcessID", L"4d2"}, {L"Config", L"LangID", L"1033"},      {L"AdditionalPrtPaths", L"T", L"/tmp/ü"},
        {L"config", L"processid", L"4d3"}, {L"Config", L"Eip", L""},             {L"Config", L"Eip", L"7ffe12345678"},
    };
    for (const auto& write : writes) {
        ASSERT_TRUE(PrivateProfile::writeString(write[0], write[1], write[2], w(ordinary)));
        ASSERT_TRUE(PrivateProfile::writeStringSignalSafe(write[0].c_str(), write[1].c_str(), write[2].c_str(),
                                                          crash.c_str()));
        // Compared after every write, so a difference is reported at the row that caused it.
        EXPECT_EQ(bytesOf(ordinary), bytesOf(crash));
    }
    EXPECT_FALSE(PrivateProfile::writeStringSignalSafe(L"s", L"a=b", L"v", crash.c_str()));

    std::string big = path("big.ini");
    // As UTF-16 this text takes 8212 bytes: the mark and 4105 units of two bytes. That is well
    // above the 4096 reserved, and the writer must refuse it, not cut it short.
    writeBytes(big, utf16("[s]\r\nk=" + std::string(4096, 'x') + "\r\n"));
    std::string before = bytesOf(big);
    EXPECT_FALSE(PrivateProfile::writeStringSignalSafe(L"s", L"k", L"v", big.c_str())) << "larger than the reserve";
    EXPECT_EQ(before, bytesOf(big));
}

TEST_F(PrivateProfileTest, AnEmptyFileHoldsOnlyTheMark)
{
    ASSERT_TRUE(PrivateProfile::createEmptyFile(w(path())));
    EXPECT_EQ("\xFF\xFE", bytesOf(path()));
    struct stat st{};
    ::stat(path().c_str(), &st);
    EXPECT_EQ(0600u, st.st_mode & 0777);
    qel::LogCapture capture;
    // An existing file is an error here, so whatever it holds cannot be emptied by this call.
    EXPECT_FALSE(PrivateProfile::createEmptyFile(w(path()))) << "it exists";
    EXPECT_TRUE(capture.contains("orvaneutils-PrivateProfile", 2, "Cannot create the profile file"));
    // The link points to a name that does not exist. A plain creating open would follow it and
    // make a file at "elsewhere", which the last check rules out.
    std::filesystem::create_symlink(path("elsewhere"), path("dangling"));
    EXPECT_FALSE(PrivateProfile::createEmptyFile(w(path("dangling"))));
    EXPECT_FALSE(std::filesystem::exists(path("elsewhere")));
}

}  // namespace
