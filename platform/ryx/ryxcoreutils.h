// RYX core utilities: text conversions, the bootstrap property file.
#pragma once

#include <map>
#include <mutex>
#include <string>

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
// The bootstrap property file: OMBRIX_BOOTSTRAP_FILE when set, else
// "bootstrap.properties" in the executable's folder.
OMBRIX_PLATFORM_API std::wstring getBootstrapFilePath();
}  // namespace FileUtils

// Reader of a key=value property file. Lines starting with '#' or '!' are
// comments; blanks around keys and values are trimmed. The file is read once,
// at construction; a missing file reads as empty.
class OMBRIX_PLATFORM_API PropertyFileUtil {
public:
    explicit PropertyFileUtil(const std::wstring& path = FileUtils::getBootstrapFilePath());
    bool getValue(const std::wstring& key, std::wstring& value) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::wstring, std::wstring> m_values;
};

}  // namespace RYXCoreUtils
