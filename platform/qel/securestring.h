// Texts kept encrypted in memory, for values that must not lie there as plain
// text (values handed to the runtime for safekeeping, protocol-handler
// content handed on to plug-ins).
//
// A qel::SecureString holds one shared, immutable payload
// (qel::SecureStringData): the text encrypted with AES-256-CBC (PKCS#7
// padding) under a fresh random initialisation vector and the process's own
// random key. The text is encrypted once, in the constructor; copies share
// the payload; a stored value is replaced by assigning a new SecureString.
// getValue decrypts into a qel::ClearText, which wipes the text when it lets
// go of it. Every buffer of plain text this code makes is wiped before it is
// freed.
//
// The key is made by each process at its first use of a secure string and
// never leaves it, so a value is readable only in the process that made it.
// Nothing stores or sends these values, so nothing is lost by that.
//
// An encryption that fails (no key, no random bytes for the IV, no cipher
// context, a cipher error, a text longer than INT_MAX - 32 bytes) leaves the
// empty value, which reads back as ""; a decryption that fails gives an empty
// holder. Both are logged at level 2 under "qel-SecureString", never with any
// part of the text. Running out of memory throws std::bad_alloc, after the
// buffers already taken have been wiped.
//
// Threads: a payload is never changed once its SecureString is built, so any
// number of threads may read one value at once. Assigning to a SecureString
// object while another thread reads that same object is a data race, as for
// any object; callers keep such a stored value to one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform_export.h"
#include "qel/cleartext.h"
#include "qel/securebuffer.h"

namespace qel {

// The encrypted payload. Destroying it wipes the cipher text and the IV.
struct OMBRIX_PLATFORM_API SecureStringData {
    static constexpr size_t kIvSize = 16;

    SecureStringData() noexcept = default;
    SecureStringData(const SecureStringData&) = delete;
    SecureStringData& operator=(const SecureStringData&) = delete;

    // Encrypts `length` bytes at `data`, zeros included, replacing what the
    // payload held. A null `data` changes nothing; a length of 0 makes it the
    // empty value without making an IV. SecureString's constructors call it
    // on a fresh payload; a shared payload is never encrypted again.
    void setValue(const char* data, size_t length);
    // Decrypts into `out`. Afterwards `out` holds this payload's text, or
    // nothing when the payload is empty or cannot be decrypted; what it held
    // before is wiped either way, so one holder can be reused for many values.
    void getValue(ClearText& out) const;

    // True while no text is encrypted in the payload: for the empty text, and
    // after a failed encryption.
    bool isEmpty = true;
    // kIvSize random bytes once a text is encrypted; nothing before.
    SecureBuffer iv;
    // The padded cipher text: the smallest multiple of 16 bytes greater than
    // the text's length (a full block of padding for a multiple of 16).
    SecureBuffer cipherText;
};

class OMBRIX_PLATFORM_API SecureString {
public:
    // The empty value: nothing is encrypted.
    SecureString();
    explicit SecureString(const std::string& text);
    // `length` bytes at `data`; a null `data` gives the empty value.
    SecureString(const char* data, size_t length);

    // Copies share the payload. A value that was moved from reads as empty.
    SecureString(const SecureString&) = default;
    SecureString(SecureString&&) noexcept = default;
    SecureString& operator=(const SecureString&) = default;
    SecureString& operator=(SecureString&&) noexcept = default;
    ~SecureString() = default;

    // Decrypts into `out` (see SecureStringData::getValue).
    void getValue(ClearText& out) const;
    bool isEmpty() const noexcept { return !m_data || m_data->isEmpty; }
    // The shared payload, for code that hands it on or inspects the cipher
    // text; null only in a value that was moved from.
    const std::shared_ptr<const SecureStringData>& data() const noexcept { return m_data; }

private:
    std::shared_ptr<const SecureStringData> m_data;
};

}  // namespace qel
