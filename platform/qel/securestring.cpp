#include "qel/securestring.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "qel/internal/securestringkey.h"
#include "qel/qellogger.h"

namespace {

QELLoggerHandle logger()
{
    static QELLoggerHandle handle = QELLogger_getLogger("qel-SecureString");
    return handle;
}

// Room the EVP calls may use beyond the input: one block for the update and
// one for the final step.
constexpr size_t kBlock = 16;
constexpr size_t kMaxLength = static_cast<size_t>(INT_MAX) - 2 * kBlock;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The reason only: a record never carries any part of the text.
void encryptionFailed(const char* reason)
{
    ERR_clear_error();
    QELLog(logger(), 2, __FILE__, __LINE__, "setValue",
           (std::string("A secure string could not be encrypted: ") + reason).c_str());
}

void decryptionFailed(const char* reason)
{
    ERR_clear_error();
    QELLog(logger(), 2, __FILE__, __LINE__, "getValue",
           (std::string("A secure string could not be decrypted: ") + reason).c_str());
}

}  // namespace

void qel::SecureStringData::setValue(const char* data, size_t length)
{
    if (!data) return;
    iv.reset();
    cipherText.reset();
    isEmpty = true;
    if (length == 0) return;
    if (length > kMaxLength) return encryptionFailed("the text is longer than INT_MAX - 32 bytes");

    const unsigned char* key = internal::secureStringKey();
    if (!key) return encryptionFailed("no key");
    SecureBuffer newIv(kIvSize);
    if (RAND_bytes(newIv.data(), static_cast<int>(kIvSize)) != 1)
        return encryptionFailed("RAND_bytes failed for the initialisation vector");
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return encryptionFailed("no cipher context");

    SecureBuffer out(length + 2 * kBlock);
    int written = 0;
    int last = 0;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, newIv.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &written, reinterpret_cast<const unsigned char*>(data),
                          static_cast<int>(length)) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &last) != 1)
        return encryptionFailed("the cipher failed");

    out.truncate(static_cast<size_t>(written) + static_cast<size_t>(last));
    iv = std::move(newIv);
    cipherText = std::move(out);
    isEmpty = false;
}

void qel::SecureStringData::getValue(ClearText& out) const
{
    // A holder reused for several values must never show the previous one.
    out.clear();
    if (isEmpty || cipherText.size() == 0) return;
    if (iv.size() != kIvSize) return decryptionFailed("the initialisation vector is missing");
    if (cipherText.size() > kMaxLength) return decryptionFailed("the cipher text is too long");

    const unsigned char* key = internal::secureStringKey();
    if (!key) return decryptionFailed("no key");
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return decryptionFailed("no cipher context");

    // One block more than the cipher text, as the update may write, and
    // always room for the terminating zero behind the plain text.
    SecureBuffer work(cipherText.size() + kBlock);
    int written = 0;
    int last = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), work.data(), &written, cipherText.data(), static_cast<int>(cipherText.size())) !=
            1 ||
        EVP_DecryptFinal_ex(ctx.get(), work.data() + written, &last) != 1)
        return decryptionFailed("the cipher failed");  // `work` is wiped whole on its way out

    size_t plainLength = static_cast<size_t>(written) + static_cast<size_t>(last);
    // Wipes everything behind the text, which leaves the terminating zero.
    work.truncate(plainLength);
    out.take(reinterpret_cast<char*>(work.release()), plainLength);
}

qel::SecureString::SecureString() : m_data(std::make_shared<const SecureStringData>()) {}

qel::SecureString::SecureString(const std::string& text) : SecureString(text.data(), text.size()) {}

qel::SecureString::SecureString(const char* data, size_t length)
{
    auto payload = std::make_shared<SecureStringData>();
    payload->setValue(data, length);
    m_data = std::move(payload);
}

void qel::SecureString::getValue(ClearText& out) const
{
    if (m_data) m_data->getValue(out);
    else out.clear();
}
