// IOmbrixImpl: the runtime settings (language, product mode and name, values kept for plug-ins, version).
#include "impl/runtime/iombriximpl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "impl/prt/orvaneprt.h"
#include "impl/logsource.h"
#include "impl/runtime/internal/iombriximplhelpers.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/systemutils.h"

using namespace runtimedetail;

OMBRIX_LOG_SOURCE(ombrixlog::kIOmbrixImpl);

namespace {

// Converts to UTC, not local time. tm counts years from 1900 and months from 0, so tm_year 124
// with tm_mon 0 becomes year 2024, month 1; the nanoseconds are cut down to whole milliseconds.
void toSystemTime(const struct timespec& when, SYSTEMTIME* out)
{
    std::tm tm{};
    time_t secs = when.tv_sec;
    gmtime_r(&secs, &tm);
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(when.tv_nsec / 1000000);
}

}  // namespace

// ---------------------------------------------------------------- settings

const wchar_t* IOmbrixImpl::keepText(const std::wstring& text) { return m_keptTexts.insert(text).first->c_str(); }

// The file name is worked out before the lock is taken, and the id and its file name change under
// one lock, so both always belong to the same call. The problem-report setting is written after
// the lock is let go.
void IOmbrixImpl::setLanguage(uint16_t languageId)
{
    std::wstring fileName = orvaneutils::getLanguageFileName(languageId, L"OBRRES");
    {
        orvaneutils::LockGuard lock(m_settingsLock);
        m_languageId = languageId;
        // keepText inserts into the shared m_keptTexts, so it is called with m_settingsLock held.
        // It adds a text instead of overwriting the previous one, because getLanguageFile hands
        // out the bare pointer and a caller may still be reading the older text.
        m_languageFileName = keepText(fileName);
    }
    if (m_prt) m_prt->setPRTConfig(L"Config", L"LangID", orvaneutils::toWideString(static_cast<int>(languageId)));
}

void IOmbrixImpl::setProductMode(const wchar_t* productMode)
{
    if (!productMode) {
        OMBRIX_LOG(m_logger, 2, "IOmbrixImpl::setProductMode",
                   "setProductMode was given no text; the product mode stays as it was");
        return;
    }
    // Only the kept copy is lowercased: for "Desk", getProductMode answers "desk" while the
    // problem-report settings receive "Desk" as given.
    std::wstring lowered = orvaneutils::toLowercase(productMode);
    {
        orvaneutils::LockGuard lock(m_settingsLock);
        m_productMode = keepText(lowered);
    }
    if (m_prt) m_prt->setPRTConfig(L"Config", L"ProductMode", productMode);
}

// The lock covers reading the pointer, not the caller's later use of the text; that relies on the
// text staying in m_keptTexts.
const wchar_t* IOmbrixImpl::getProductMode()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_productMode;
}

uint16_t IOmbrixImpl::getLanguage()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_languageId;
}

const wchar_t* IOmbrixImpl::getLanguageFile()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_languageFileName;
}

// Either pointer may be null, and that part is then skipped. version must have room for four
// numbers.
void IOmbrixImpl::getVersionInfo(uint32_t* version, SYSTEMTIME* created)
{
    if (version) {
        std::vector<uint32_t> numbers = orvaneutils::SystemUtils::getOrvaneVersion();
        // Missing parts become 0 and parts after the fourth are dropped: {4, 2} is answered as 4,
        // 2, 0, 0.
        for (size_t i = 0; i < 4; ++i) version[i] = i < numbers.size() ? numbers[i] : 0;
    }
    if (created) {
        std::string path = orvaneutils::toNarrowPath(orvaneutils::FileUtils::getExecutablePath());
        struct statx info{};
        // When the path is empty or statx fails, created is left untouched, so the caller should
        // set it beforehand if it needs a defined value.
        if (!path.empty() && statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) == 0) {
            // The creation time where the file system keeps one, else the last change.
            const struct statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
            // statx has its own timestamp type; toSystemTime takes a timespec.
            struct timespec when{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
            toSystemTime(when, created);
        }
    }
}

std::wstring IOmbrixImpl::getOrvaneComment() { return orvaneutils::SystemUtils::getOrvaneComment(); }

// ---------------------------------------------------------------- more runtime settings

void IOmbrixImpl::setBoolValue(bool value) { m_boolValue.store(value); }

void IOmbrixImpl::setProductName(const wchar_t* productName)
{
    if (!givenText(m_logger, productName, "IOmbrixImpl::setProductName")) return;
    {
        orvaneutils::LockGuard lock(m_settingsLock);
        m_productName = keepText(productName);
    }
    if (m_prt) m_prt->setPRTConfig(L"Config", L"ProductName", productName);
}

// Unlike the product name, this value is only kept for getStringValue and is not passed to the
// problem-report settings.
void IOmbrixImpl::setStringValue(const wchar_t* value)
{
    if (!givenText(m_logger, value, "IOmbrixImpl::setStringValue")) return;
    orvaneutils::LockGuard lock(m_settingsLock);
    m_stringValue = keepText(value);
}

void IOmbrixImpl::setLogDirectory(const wchar_t* directory)
{
    if (!givenText(m_logger, directory, "IOmbrixImpl::setLogDirectory")) return;
    {
        orvaneutils::LockGuard lock(m_settingsLock);
        m_logDirectory = directory;
    }
    if (m_prt) m_prt->setPRTConfig(L"Config", L"OrvaneLogDirectory", directory);
}

// A name set again replaces its earlier pair; a null name is refused and changes nothing.
HRESULT IOmbrixImpl::setNamedPair(uint32_t first, const wchar_t* name, uint32_t second)
{
    if (!name) return E_FAIL;
    orvaneutils::LockGuard lock(m_settingsLock);
    m_namedPairs[name] = std::make_pair(first, second);
    return S_OK;
}

bool IOmbrixImpl::getBoolValue() { return m_boolValue.load(); }

const wchar_t* IOmbrixImpl::getProductName()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_productName;
}

const wchar_t* IOmbrixImpl::getStringValue()
{
    orvaneutils::LockGuard lock(m_settingsLock);
    return m_stringValue;
}

// The pair is written only when S_OK is returned; a null argument or an unknown name gives E_FAIL
// and leaves it as it was.
HRESULT IOmbrixImpl::getNamedPair(const wchar_t* name, std::pair<uint32_t, uint32_t>* pair)
{
    if (!name || !pair) return E_FAIL;
    orvaneutils::LockGuard lock(m_settingsLock);
    // find rather than operator[], which would add a zero pair for an unknown name and make the
    // next lookup succeed.
    auto it = m_namedPairs.find(name);
    if (it == m_namedPairs.end()) return E_FAIL;
    pair->first = it->second.first;
    pair->second = it->second.second;
    return S_OK;
}
