#include "ryx/ryxcoreutils.h"

#include <cstdlib>
#include <fstream>

#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"

std::string RYXCoreUtils::toString(const std::wstring& text) { return orvaneutils::toString(text); }

std::wstring RYXCoreUtils::toWideString(const std::string& text) { return orvaneutils::toWideString(text); }

bool RYXCoreUtils::toBool(const std::wstring& text, bool defaultValue) { return orvaneutils::toBool(text, defaultValue); }

std::wstring RYXCoreUtils::FileUtils::getBootstrapFilePath()
{
    if (const char* path = std::getenv("OMBRIX_BOOTSTRAP_FILE"); path && *path)
        return orvaneutils::toWideString(std::string(path));
    return orvaneutils::FileUtils::getExecutableDirectory() + L"bootstrap.properties";
}

namespace {
std::wstring trim(const std::wstring& s)
{
    size_t b = s.find_first_not_of(L" \t\r\n");
    if (b == std::wstring::npos) return L"";
    size_t e = s.find_last_not_of(L" \t\r\n");
    return s.substr(b, e - b + 1);
}
}  // namespace

RYXCoreUtils::PropertyFileUtil::PropertyFileUtil(const std::wstring& path)
{
    std::ifstream in(orvaneutils::toString(path));
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // UTF-8 byte-order mark
        first = false;
        std::wstring wide = trim(orvaneutils::toWideString(line));
        if (wide.empty() || wide[0] == L'#' || wide[0] == L'!') continue;
        size_t eq = wide.find(L'=');
        if (eq == std::wstring::npos) continue;
        m_values[trim(wide.substr(0, eq))] = trim(wide.substr(eq + 1));
    }
}

bool RYXCoreUtils::PropertyFileUtil::getValue(const std::wstring& key, std::wstring& value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end()) return false;
    value = it->second;
    return true;
}
