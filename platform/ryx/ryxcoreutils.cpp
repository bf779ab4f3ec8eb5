/*
 * Loads a small key=value file into a map for later lookups, and forwards text conversions to
 * orvaneutils. Construction does the work: readFile fetches the bytes, parse splits them into
 * lines and fills the map, and getValue then only searches it. A read failure goes to the log and
 * not to the caller, who can tell it from a missing key only there. One mutex covers both filling
 * and lookup.
 */
#include "ryx/ryxcoreutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

std::string RYXCoreUtils::toString(const std::wstring& text) { return orvaneutils::toString(text); }

std::wstring RYXCoreUtils::toWideString(const std::string& text) { return orvaneutils::toWideString(text); }

bool RYXCoreUtils::toBool(const std::wstring& text, bool defaultValue) { return orvaneutils::toBool(text, defaultValue); }

std::wstring RYXCoreUtils::FileUtils::getBootstrapFilePath()
{
    // A variable that is set but empty counts as unset.
    if (const char* path = std::getenv("OMBRIX_BOOTSTRAP_FILE"); path && *path)
        return orvaneutils::toWidePath(path);
    return orvaneutils::FileUtils::getExecutableDirectory() + L"bootstrap.properties";
}

namespace {

constexpr size_t kMaxFileBytes = 1024 * 1024;

QELLoggerHandle propertyLogger()
{
    static QELLoggerHandle logger = QELLogger_getLogger("RYXCoreUtils-PropertyFile");
    return logger;
}

void logAt(int level, int line, const std::string& text)
{
    QELLog(propertyLogger(), level, __FILE__, line, "PropertyFileUtil", text.c_str());
}

std::wstring trim(const std::wstring& s)
{
    size_t b = s.find_first_not_of(L" \t\r\n");
    if (b == std::wstring::npos) return L"";
    // Cannot fail once b was found; for " a b " b is 1 and e is 3, so three characters are kept.
    size_t e = s.find_last_not_of(L" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The whole file, or false: a missing file quietly, anything else with a
// record. Only a regular file is read, and opening does not block, so a FIFO
// or a device planted at the path cannot stall the reader.
bool readFile(const std::string& path, std::string& text)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT)
            logAt(2, __LINE__, "The property file " + path + " cannot be read: " + std::strerror(errno));
        return false;
    }
    struct stat st{};
    // Doubles as the failure flag for the steps below. The errno text is copied at once, since
    // close() may change errno before the record is written.
    std::string problem;
    if (::fstat(fd, &st) != 0) problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) problem = "it is not a regular file";
    else if (static_cast<size_t>(st.st_size) > kMaxFileBytes) problem = "it is larger than 1 MiB";
    text.resize(problem.empty() ? static_cast<size_t>(st.st_size) : 0);
    size_t got = 0;
    // One read may return fewer bytes than asked, so it repeats until the size from fstat is
    // reached; an interrupted call is retried.
    while (problem.empty() && got < text.size()) {
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = std::strerror(errno);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!problem.empty()) {
        logAt(2, __LINE__, "The property file " + path + " cannot be read: " + problem);
        return false;
    }
    // Drops the zero-filled tail if the file shrank after fstat; bytes added since then are not
    // read.
    text.resize(got);
    return true;
}

}  // namespace

RYXCoreUtils::PropertyFileUtil::PropertyFileUtil(const std::wstring& path)
{
    std::string narrow = orvaneutils::toNarrowPath(path);
    std::string text;
    orvaneutils::LockGuard lock(m_mutex);
    if (readFile(narrow, text)) parse(text, narrow);
}

RYXCoreUtils::PropertyFileUtil::PropertyFileUtil(std::string_view text, const std::string& source, int)
{
    orvaneutils::LockGuard lock(m_mutex);
    parse(text, source);
}

RYXCoreUtils::PropertyFileUtil RYXCoreUtils::PropertyFileUtil::fromText(std::string_view text,
                                                                        const std::string& source)
{
    // Built directly in the caller's object, so neither the mutex nor the map is copied or moved.
    return PropertyFileUtil(text, source, 0);
}

void RYXCoreUtils::PropertyFileUtil::parse(std::string_view text, const std::string& source)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark
    size_t number = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        // Trimming also takes off the '\r' of a CRLF line end.
        std::wstring line = trim(orvaneutils::toWideString(std::string(text.substr(pos, end - pos))));
        pos = end + 1;
        // Counted before the skip, so logged numbers include blank and comment lines.
        ++number;
        if (line.empty() || line[0] == L'#' || line[0] == L'!') continue;
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) {
            logAt(3, __LINE__,
                  "Line " + std::to_string(number) + " of the property file " + source +
                      " is not <key>=<value>; it is ignored.");
            continue;
        }
        // Splits at the first '=' only: "url = a=b" stores "a=b" under "url", and "k=" stores an
        // empty value.
        m_values[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
}

bool RYXCoreUtils::PropertyFileUtil::getValue(const std::wstring& key, std::wstring& value) const
{
    orvaneutils::LockGuard lock(m_mutex);
    auto it = m_values.find(key);
    // `value` stays untouched for an unknown key, so a default put there beforehand survives.
    if (it == m_values.end()) return false;
    value = it->second;
    return true;
}
