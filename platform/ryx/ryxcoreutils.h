// RYX core utilities: text conversions, the bootstrap property file.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "orvaneutils/lock.h"
#include "platform_export.h"
#include "ryx/threadutils.h"

namespace RYXCoreUtils {

// UTF-8 <-> wide (UTF-32). A valid text converted by both in turn comes back
// equal; an invalid sequence becomes U+FFFD.
OMBRIX_PLATFORM_API std::string toString(const std::wstring& text);
OMBRIX_PLATFORM_API std::wstring toWideString(const std::string& text);
// "true", "yes", "1" (any case) are true; "false", "no", "0" false; anything
// else gives the default.
OMBRIX_PLATFORM_API bool toBool(const std::wstring& text, bool defaultValue = false);

namespace FileUtils {
// The bootstrap property file: OMBRIX_BOOTSTRAP_FILE when set (its bytes kept,
// see orvaneutils::toWidePath), else "bootstrap.properties" in the
// executable's folder.
OMBRIX_PLATFORM_API std::wstring getBootstrapFilePath();
}  // namespace FileUtils

// Reader of a key=value property file (UTF-8, an optional byte-order mark).
// Lines starting with '#' or '!' are comments; blanks around keys and values
// are trimmed; a later key replaces an earlier one. The file is read once, at
// construction. A missing file reads as empty without a word; a file that
// cannot be read (not a regular file, larger than 1 MiB, or refused by the
// system) reads as empty with a level-2 record of the logger
// "RYXCoreUtils-PropertyFile" naming it and the reason; a line that is
// neither a comment nor key=value is skipped with a level-3 record naming the
// file and the line. Opening never waits (a FIFO is refused). getValue may be
// called from any thread.
class OMBRIX_PLATFORM_API PropertyFileUtil {
public:
    explicit PropertyFileUtil(const std::wstring& path = FileUtils::getBootstrapFilePath());
    // The same reader over a text in memory (for fuzzing and tests); `source`
    // stands for the file's name in log records.
    static PropertyFileUtil fromText(std::string_view text, const std::string& source = "(memory)");
    bool getValue(const std::wstring& key, std::wstring& value) const;

private:
    PropertyFileUtil(std::string_view text, const std::string& source, int);
    void parse(std::string_view text, const std::string& source) OMBRIX_REQUIRES(m_mutex);

    mutable orvaneutils::Lock m_mutex;
    std::map<std::wstring, std::wstring> m_values OMBRIX_GUARDED_BY(m_mutex);
};

}  // namespace RYXCoreUtils
