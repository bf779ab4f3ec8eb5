// Process-wide facts and requests: library search folders, the client's
// version, the restart request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform_export.h"

namespace orvaneutils {

class OMBRIX_PLATFORM_API SystemUtils {
public:
    // Remembers the folder of a library path (or the path itself when it is a
    // folder) as a place to find libraries named without a folder. Called just
    // before each library load.
    static void addDllSearchPath(const std::wstring& libraryPath);
    // The folders added so far, oldest first, each ending in '/'.
    static std::vector<std::wstring> getDllSearchPaths();

    // The client's four version numbers; the project's version unless the host
    // application or a test set others.
    static std::vector<uint32_t> getOrvaneVersion();
    static void setOrvaneVersion(const std::vector<uint32_t>& version);
    static std::wstring getOrvaneComment();

    // Asks for the client to be started again once this process is done; the
    // lifecycle code decides when. Counted, for tests.
    static void TriggerRestartProcess();
    static uint32_t restartRequestCount();
};

}  // namespace orvaneutils
