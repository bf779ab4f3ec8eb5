// The key and the random IVs come from RAND_bytes at run time. This program
// defines RAND_bytes and EVP_CIPHER_CTX_new itself; the platform library's
// calls reach these definitions (the executable exports them), which hand
// out known key bytes, fail on request, or pass the call on to libcrypto.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstring>
#include <string>

#include "qel/qellogger.h"
#include "qel/securestring.h"

namespace {

// 32 bytes, the key size of AES-256. Because the tests know the key, decryptWithKnownKey() can
// check a payload without using SecureString's own decryption.
const unsigned char kKnownKey[32] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23, 0x45,
                                     0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A,
                                     0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};

// Both counters include requests that were made to fail, so a retry shows up as a second request.
std::atomic<int> g_keyRequests{0};     // 32-byte requests: the key
std::atomic<int> g_ivRequests{0};      // 16-byte requests: IVs
// The tests switch these failures on just around the calls that should fail and off again at once,
// since later steps need working encryption.
std::atomic<bool> g_failKey{false};
std::atomic<bool> g_failIv{false};
std::atomic<bool> g_failContext{false};

// RTLD_NEXT looks up the name in the libraries after this one in search order. A plain call by
// name from the replacements below would reach the replacement itself and recurse without end.
template <class Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

#pragma GCC visibility push(default)
// The requested size decides what happens: 32 bytes get the known key, 16 bytes are counted and
// then filled by libcrypto, and other sizes pass straight through. As in libcrypto, 1 means
// success and 0 failure.
extern "C" int RAND_bytes(unsigned char* buf, int num)
{
    // Looked up on the first call and kept; the initialisation of a local static is thread-safe.
    static auto real = next<int (*)(unsigned char*, int)>("RAND_bytes");
    if (num == 32) {
        // Counted before the failure switch is read, so a refused key request counts as well.
        g_keyRequests.fetch_add(1);
        if (g_failKey.load()) return 0;
        std::memcpy(buf, kKnownKey, 32);
        return 1;
    }
    if (num == 16) {
        g_ivRequests.fetch_add(1);
        if (g_failIv.load()) return 0;
    }
    return real(buf, num);
}

extern "C" EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void)
{
    static auto real = next<EVP_CIPHER_CTX* (*)()>("EVP_CIPHER_CTX_new");
    // A null context is how libcrypto itself reports that none could be allocated, so callers see
    // an ordinary failure.
    return g_failContext.load() ? nullptr : real();
}
#pragma GCC visibility pop

namespace {

// Reads a value through the library's own path. A value that cannot be decrypted comes back as "",
// the same as an empty one, so the failure tests also look at the log.
std::string decrypt(const qel::SecureString& value)
{
    qel::ClearText text;
    value.getValue(text);
    return std::string(text.view());
}

// Each case needs a process whose key is not made yet; ctest runs every case
// in a process of its own.
#define REQUIRE_FRESH_KEY()                                                        \
    if (g_keyRequests.load() != 0) GTEST_SKIP() << "the key of this process is made already; run the case alone"

// Decrypts with libcrypto directly, under the key RAND_bytes handed out.
std::string decryptWithKnownKey(const qel::SecureStringData& payload)
{
    // This call reaches the replacement above too, so g_failContext must be off when this helper
    // is used.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // EVP_DecryptUpdate may need up to one block more room than its input; the surplus is cut off
    // below.
    std::string out(payload.cipherText.size() + 16, '\0');
    int written = 0, last = 0;
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, kKnownKey, payload.iv.data()) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
                                payload.cipherText.data(), static_cast<int>(payload.cipherText.size())) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return "<decryption failed>";
    // The last block is held back until the final step, which removes the padding. For "first
    // secret" the update writes 0 bytes and the final step 12.
    out.resize(static_cast<size_t>(written + last));
    return out;
}

TEST(SecureStringKey, IsWhatRandBytesMadeAtFirstUseOncePerProcess)
{
    REQUIRE_FRESH_KEY();
    // The empty text needs no key.
    qel::SecureString empty("");
    EXPECT_EQ(g_keyRequests.load(), 0);

    // Two values cost one key request and two IV requests: the key is shared, while an IV is drawn
    // for each encryption.
    qel::SecureString first("first secret"), second(std::string(40, 's'));
    EXPECT_EQ(g_keyRequests.load(), 1);
    EXPECT_EQ(g_ivRequests.load(), 2);
    EXPECT_EQ(decryptWithKnownKey(*first.data()), "first secret");
    EXPECT_EQ(decryptWithKnownKey(*second.data()), std::string(40, 's'));
    EXPECT_EQ(decrypt(first), "first secret");
    // Reading a value back does not ask for another key.
    EXPECT_EQ(g_keyRequests.load(), 1);
}

TEST(SecureStringKey, FailedRandBytesForTheKeyIsAFailedEncryptionAndIsTriedAgain)
{
    REQUIRE_FRESH_KEY();
    qel::LogCapture log;
    g_failKey = true;
    qel::SecureString lost("never stored");
    g_failKey = false;

    EXPECT_TRUE(lost.isEmpty());
    EXPECT_EQ(lost.data()->iv.data(), nullptr);
    EXPECT_EQ(lost.data()->cipherText.data(), nullptr);
    // With no key the encryption stops before it draws an IV.
    EXPECT_EQ(g_ivRequests.load(), 0);
    EXPECT_EQ(decrypt(lost), "");
    EXPECT_TRUE(log.contains("qel-SecureString", 2, "The secure-string key cannot be made: RAND_bytes failed"));
    EXPECT_TRUE(log.contains("qel-SecureString", 2, "A secure string could not be encrypted: no key"));

    qel::SecureString kept("stored");
    // The failed request was the first and this value caused the second, so a failure is not
    // remembered as the state of the key.
    EXPECT_EQ(g_keyRequests.load(), 2);
    EXPECT_EQ(decryptWithKnownKey(*kept.data()), "stored");
    EXPECT_EQ(decrypt(kept), "stored");
    EXPECT_FALSE(log.anyContains("never stored"));
}

TEST(SecureStringKey, FailedRandBytesForTheIvIsAFailedEncryption)
{
    // Making a value first gets the key out of the way, so only the IV request can fail below.
    qel::SecureString before("before");  // the key exists
    qel::LogCapture log;
    g_failIv = true;
    qel::SecureString lost("never stored");
    g_failIv = false;

    EXPECT_TRUE(lost.isEmpty());
    EXPECT_EQ(lost.data()->iv.data(), nullptr);
    EXPECT_EQ(lost.data()->cipherText.data(), nullptr);
    EXPECT_EQ(decrypt(lost), "");
    EXPECT_EQ(log.count("qel-SecureString", 2,
                        "A secure string could not be encrypted: RAND_bytes failed for the initialisation vector"),
              1u);
    EXPECT_FALSE(log.anyContains("never stored"));
    // A failed encryption leaves the key intact, so older values can still be read.
    EXPECT_EQ(decrypt(before), "before");
}

TEST(SecureStringKey, MissingCipherContextFailsBothWays)
{
    // Encrypted while contexts are still available, so that reading it below reaches the
    // decryption failure.
    qel::SecureString stored("stored before");
    qel::LogCapture log;
    g_failContext = true;
    qel::SecureString lost("never stored");
    qel::ClearText text;
    qel::SecureString("stale").getValue(text);  // fails too: the holder must not keep "stale"
    stored.getValue(text);
    g_failContext = false;

    EXPECT_TRUE(lost.isEmpty());
    EXPECT_EQ(lost.data()->cipherText.data(), nullptr);
    EXPECT_EQ(text.size(), 0u);
    // The two failed encryptions are "never stored" and "stale". Only the read of the value stored
    // earlier counts as a failed decryption, because "stale" ended up empty and has nothing to
    // decrypt.
    EXPECT_EQ(log.count("qel-SecureString", 2, "A secure string could not be encrypted: no cipher context"), 2u);
    EXPECT_EQ(log.count("qel-SecureString", 2, "A secure string could not be decrypted: no cipher context"), 1u);
    // This one word covers both texts that contain it, so no clear text has reached the log.
    EXPECT_FALSE(log.anyContains("stored"));
    EXPECT_EQ(decrypt(stored), "stored before");
}

}  // namespace
