/*
 * Tests encrypted strings, the holder that receives their clear text, and the buffers underneath.
 * Values are encrypted on construction, read back through a ClearText, and their payloads
 * inspected or rebuilt by hand to provoke failures. Failures show as empty results plus log
 * records rather than exceptions. One test starts its own program again as a child to compare the
 * keys of two processes.
 */
#include "qel/securestring.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qel/qellogger.h"
#include "testsupport.h"

extern char** environ;

namespace {

std::string bytes(const qel::SecureBuffer& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

std::string decrypt(const qel::SecureString& value)
{
    qel::ClearText text;
    value.getValue(text);
    return std::string(text.view());
}

// One text and the cipher length it must produce. The name becomes part of the test name.
struct RoundTrip {
    const char* name;
    std::string text;
    // Padding always adds 1 to 16 bytes to reach a multiple of 16: 15 bytes give 16, 16 give 32,
    // and the 1001 bytes of the long text give 1008. Empty text is not encrypted, hence 0.
    size_t cipherLength;
};

// GoogleTest calls this to print a parameter, which keeps the long text and the embedded zero out
// of its output.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class SecureStringRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SecureStringRoundTrip, DecryptsToTheSameBytes)
{
    const RoundTrip& c = GetParam();
    qel::SecureString value(c.text);
    const auto& payload = *value.data();

    if (c.text.empty()) {
        EXPECT_TRUE(value.isEmpty());
        EXPECT_EQ(payload.iv.data(), nullptr);
        EXPECT_EQ(payload.cipherText.data(), nullptr);
    } else {
        EXPECT_FALSE(value.isEmpty());
        EXPECT_EQ(payload.iv.size(), 16u);
        EXPECT_EQ(payload.cipherText.size(), c.cipherLength);
        // The clear text must not appear anywhere in the cipher text. The empty case is kept out
        // because an empty string is found in any string.
        EXPECT_EQ(bytes(payload.cipherText).find(c.text), std::string::npos);
    }

    qel::ClearText text;
    value.getValue(text);
    EXPECT_EQ(text.view(), c.text);
    // Even for empty text there is a valid, zero-terminated C string.
    ASSERT_NE(text.c_str(), nullptr);
    EXPECT_EQ(text.c_str()[text.size()], '\0');
    // The C string ends at the first zero; the whole text is in view().
    EXPECT_EQ(std::string(text.c_str()), c.text.substr(0, c.text.find('\0')));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SecureStringRoundTrip,
    ::testing::Values(RoundTrip{"Empty", "", 0}, RoundTrip{"EmbeddedZero", std::string("ab\0cd", 5), 16},
                      RoundTrip{"Bytes15", std::string(15, 'x'), 16}, RoundTrip{"Bytes16", std::string(16, 'y'), 32},
                      RoundTrip{"Bytes17", std::string(17, 'z'), 32},
                      RoundTrip{"Utf8AndLong", std::string(1000, '\xC3') + "\xA9", 1008}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(SecureString, SameTextTwiceHasFreshIvAndCipherText)
{
    const std::string secret = "the same secret";
    qel::SecureString a(secret), b(secret);
    // With one key and one IV, CBC would turn equal texts into equal cipher text, revealing that
    // two values match.
    EXPECT_NE(bytes(a.data()->iv), bytes(b.data()->iv));
    EXPECT_NE(bytes(a.data()->cipherText), bytes(b.data()->cipherText));
    EXPECT_EQ(decrypt(a), secret);
    EXPECT_EQ(decrypt(b), secret);
}

TEST(SecureString, CopiesShareThePayloadAndAssignmentReplacesIt)
{
    qel::SecureString stored("first");
    qel::SecureString copy = stored;
    // Comparing addresses proves that the copy shares the payload instead of encrypting again.
    EXPECT_EQ(copy.data(), stored.data());

    // Assignment points stored at another payload and does not write into the shared one, so copy
    // still reads "first".
    stored = qel::SecureString("second");
    EXPECT_EQ(decrypt(stored), "second");
    EXPECT_EQ(decrypt(copy), "first");

    qel::SecureString moved = std::move(stored);
    EXPECT_EQ(decrypt(moved), "second");
    EXPECT_TRUE(stored.isEmpty());  // NOLINT(bugprone-use-after-move): a moved-from value reads as empty
    EXPECT_EQ(decrypt(stored), "");
}

TEST(SecureString, NullDataAndDefaultAreEmpty)
{
    // With a null pointer the length of 5 is ignored and nothing is read.
    qel::SecureString none(nullptr, 5), fresh;
    for (const auto* value : {&none, &fresh}) {
        EXPECT_TRUE(value->isEmpty());
        EXPECT_EQ(value->data()->iv.data(), nullptr);
        EXPECT_EQ(decrypt(*value), "");
    }
}

TEST(SecureString, ReusedHolderNeverShowsThePreviousValue)
{
    // One holder read for several stored values in turn, some of them empty.
    qel::ClearText text;
    // The temporary value is gone after this statement, so the holder must have its own copy of
    // the text.
    qel::SecureString("previous").getValue(text);
    ASSERT_EQ(text.view(), "previous");
    qel::SecureString().getValue(text);
    EXPECT_EQ(text.size(), 0u);
    EXPECT_STREQ(text.c_str(), "");
}

TEST(SecureString, TooLongTextIsAFailedEncryption)
{
    qel::LogCapture log;
    // The array holds only six bytes, so reading by any of the lengths below would run far past
    // its end.
    const char text[] = "short";
    // The length is refused before a single byte is read.
    for (size_t length : {static_cast<size_t>(INT_MAX) - 31, static_cast<size_t>(INT_MAX) + 1, SIZE_MAX}) {
        qel::SecureString value(text, length);
        EXPECT_TRUE(value.isEmpty());
        EXPECT_EQ(value.data()->cipherText.data(), nullptr);
        EXPECT_EQ(decrypt(value), "");
    }
    EXPECT_EQ(log.count("qel-SecureString", 2, "A secure string could not be encrypted: the text is longer"), 3u);
    EXPECT_FALSE(log.anyContains("short"));
}

TEST(SecureString, DamagedPayloadGivesAnEmptyHolderAndALogRecord)
{
    qel::SecureString good("sixteen byte txt");
    qel::LogCapture log;

    // Cipher text cut short of a block: the final step refuses it.
    qel::SecureStringData cut;
    // The flag is set by hand because a payload marked empty would not stand for a damaged value.
    cut.isEmpty = false;
    cut.iv = qel::SecureBuffer(16);
    std::memcpy(cut.iv.data(), good.data()->iv.data(), 16);
    // The 16-byte text has 32 bytes of cipher text, so 31 remain, which is not a whole number of
    // blocks.
    cut.cipherText = qel::SecureBuffer(good.data()->cipherText.size() - 1);
    std::memcpy(cut.cipherText.data(), good.data()->cipherText.data(), cut.cipherText.size());

    // No IV at all.
    qel::SecureStringData noIv;
    noIv.isEmpty = false;
    noIv.cipherText = qel::SecureBuffer(16);

    for (const auto* payload : {&cut, &noIv}) {
        qel::ClearText text;
        // Fills the holder first, so the checks below show that a failed read clears it instead of
        // leaving "stale" behind.
        qel::SecureString("stale").getValue(text);
        payload->getValue(text);
        EXPECT_EQ(text.size(), 0u);
        EXPECT_STREQ(text.c_str(), "");
    }
    // One record for each damaged payload; the "stale" values decrypt normally and add none.
    EXPECT_EQ(log.count("qel-SecureString", 2, "A secure string could not be decrypted"), 2u);
}

// Runs this very test in a child process, which writes the IV and cipher text
// of `secret` into `path`.
const char* const kChildOutput = "OMBRIX_SECURESTRING_CHILD_OUTPUT";

TEST(SecureString, KeyIsMadeByEachProcess)
{
    const std::string secret = "a secret both processes encrypt";
    // The variable is set only in the child. It writes its payload and returns here, which also
    // keeps it from starting a child of its own.
    if (const char* path = std::getenv(kChildOutput)) {
        qel::SecureString value(secret);
        std::ofstream(path, std::ios::binary) << bytes(value.data()->iv) << bytes(value.data()->cipherText);
        return;
    }

    std::string path = ombrix_test::scratchDir() + "child-payload";
    // Resolved in the child just before it is replaced, when it still runs this same program.
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=SecureString.KeyIsMadeByEachProcess";
    // posix_spawn takes non-const, null-terminated arrays. The strings behind the pointers are
    // locals that outlive the call.
    std::vector<char*> argv{exe.data(), filter.data(), nullptr};
    std::string setting = std::string(kChildOutput) + "=" + path;
    std::vector<char*> envp;
    // The setting goes into a copy of the environment, so this process never sees it and does not
    // take the child's branch.
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(setting.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream in(path, std::ios::binary);
    std::string payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 16-byte IV followed by the cipher text of a 31-byte secret, padded to 32.
    ASSERT_EQ(payload.size(), 16u + 32u);

    // The child's value, read here: a key of its own makes it unreadable.
    qel::SecureStringData foreign;
    foreign.isEmpty = false;
    foreign.iv = qel::SecureBuffer(16);
    std::memcpy(foreign.iv.data(), payload.data(), 16);
    foreign.cipherText = qel::SecureBuffer(32);
    std::memcpy(foreign.cipherText.data(), payload.data() + 16, 32);
    qel::ClearText text;
    foreign.getValue(text);
    // A wrong key usually fails on the padding and gives empty text, but by chance the padding can
    // look valid and yield garbage. So the test asks only that the secret does not come out.
    EXPECT_NE(text.view(), secret);

    // While the same text made here reads back.
    EXPECT_EQ(decrypt(qel::SecureString(secret)), secret);
}

TEST(ClearText, TakeOwnsWhatItIsGivenWhateverTheResult)
{
    // The buffer comes from malloc because take() becomes its owner. The size passed to take()
    // leaves out the terminating zero.
    auto heapText = [](const char* s) {
        size_t n = std::strlen(s);
        auto* p = static_cast<char*>(std::malloc(n + 1));
        std::memcpy(p, s, n + 1);
        return p;
    };
    qel::ClearText text;
    EXPECT_STREQ(text.c_str(), "");

    EXPECT_TRUE(text.take(heapText("first"), 5));
    EXPECT_EQ(text.view(), "first");
    EXPECT_TRUE(text.take(heapText("second"), 6));  // the first is freed (the leak checker watches)
    EXPECT_EQ(text.view(), "second");

    // A size of 0 still frees the buffer it was handed, and drops what was held.
    EXPECT_FALSE(text.take(heapText(""), 0));
    EXPECT_EQ(text.size(), 0u);
    EXPECT_STREQ(text.c_str(), "");

    // A null pointer is refused whatever size comes with it, and the holder is empty afterwards.
    EXPECT_FALSE(text.take(nullptr, 7));
    EXPECT_EQ(text.size(), 0u);

    // Handed back the buffer it holds: kept, not freed twice.
    ASSERT_TRUE(text.take(heapText("same"), 4));
    EXPECT_TRUE(text.take(const_cast<char*>(text.c_str()), 4));
    EXPECT_EQ(text.view(), "same");
}

TEST(SecureBuffer, TruncateWipesTheTailAndMovesTransferOwnership)
{
    qel::SecureBuffer buffer(8);
    std::memset(buffer.data(), 0xAA, 8);
    buffer.truncate(3);
    EXPECT_EQ(buffer.size(), 3u);
    // Truncating lowers size() but keeps the allocation, so the old tail can still be read and
    // must be zero. Bytes 3 to 7 are checked, then byte 2 as the last one kept.
    for (int i = 3; i < 8; ++i) EXPECT_EQ(buffer.data()[i], 0) << i;
    EXPECT_EQ(buffer.data()[2], 0xAA);

    unsigned char* raw = buffer.data();
    qel::SecureBuffer moved(std::move(buffer));
    // The same address proves that the move hands over the allocation without leaving a second
    // copy of the bytes.
    EXPECT_EQ(moved.data(), raw);
    EXPECT_EQ(buffer.data(), nullptr);  // NOLINT(bugprone-use-after-move)

    unsigned char word[4] = {1, 2, 3, 4};
    // Wipes three of four bytes; the last must survive, which would reveal a wipe that runs one
    // too far.
    qel::secureWipe(word, 3);
    EXPECT_EQ(word[0] | word[1] | word[2], 0);
    EXPECT_EQ(word[3], 4);
}

}  // namespace
