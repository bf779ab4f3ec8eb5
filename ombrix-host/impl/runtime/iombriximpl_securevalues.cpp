// IOmbrixImpl: the secure values and the secure record, kept encrypted.
#include "impl/runtime/iombriximpl.h"

#include <string>
#include <utility>

#include "impl/wipingtext.h"
#include "orvaneutils/lock.h"
#include "orvaneutils/stringutils.h"
#include "qel/cleartext.h"
#include "qel/securestring.h"

namespace {

// The two values kept for the whole process (IOmbrix slots 60 to 63). Any
// thread may set and read them: a value is encrypted before the lock is taken
// and decrypted from a copy after it is let go, so the lock is held only to
// swap or copy one shared payload.
orvaneutils::Lock secureValuesLock;
qel::SecureString secureValue1 OMBRIX_GUARDED_BY(secureValuesLock);
qel::SecureString secureValue2 OMBRIX_GUARDED_BY(secureValuesLock);

// The narrow form exists only in a string that wipes it.
qel::SecureString encryptWide(const std::wstring& value)
{
    containerdetail::WipingNarrowText narrow = containerdetail::toWipingNarrow(value);
    return qel::SecureString(narrow.data(), narrow.size());
}

std::wstring decryptWide(const qel::SecureString& value)
{
    qel::ClearText clear;
    value.getValue(clear);
    return orvaneutils::toWideString(clear.c_str());
}

}  // namespace

// ---------------------------------------------------------------- secure values

void IOmbrixImpl::setSecureValue1(const std::wstring& value)
{
    qel::SecureString encrypted = encryptWide(value);
    orvaneutils::LockGuard lock(secureValuesLock);
    std::swap(secureValue1, encrypted);  // the old payload is wiped after the lock is let go
}

std::wstring IOmbrixImpl::getSecureValue1()
{
    qel::SecureString copy;
    {
        orvaneutils::LockGuard lock(secureValuesLock);
        copy = secureValue1;
    }
    return decryptWide(copy);
}

void IOmbrixImpl::setSecureValue2(const std::wstring& value)
{
    qel::SecureString encrypted = encryptWide(value);
    orvaneutils::LockGuard lock(secureValuesLock);
    std::swap(secureValue2, encrypted);
}

std::wstring IOmbrixImpl::getSecureValue2()
{
    qel::SecureString copy;
    {
        orvaneutils::LockGuard lock(secureValuesLock);
        copy = secureValue2;
    }
    return decryptWide(copy);
}

void IOmbrixImpl::setSecureRecord(const SecureRecord& record)
{
    // All six are made before any is stored, so a failure keeps the old record
    // whole, and a reader sees either the old record or the new one.
    qel::SecureString values[6];
    for (size_t i = 0; i < 6; ++i) values[i] = qel::SecureString(record.fields[i]);
    orvaneutils::LockGuard lock(m_secureRecordLock);
    for (size_t i = 6; i-- > 0;) std::swap(m_secureRecord[i], values[i]);
}

SecureRecord IOmbrixImpl::getSecureRecord()
{
    qel::SecureString copies[6];
    {
        orvaneutils::LockGuard lock(m_secureRecordLock);
        for (size_t i = 0; i < 6; ++i) copies[i] = m_secureRecord[i];
    }
    SecureRecord record;
    for (size_t i = 6; i-- > 0;) {
        // A holder per member: one reused would hand an empty member the text before it.
        qel::ClearText clear;
        copies[i].getValue(clear);
        record.fields[i].assign(clear.c_str());
    }
    return record;
}
