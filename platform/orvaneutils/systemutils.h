// Process-wide facts and requests: library search folders, the client's
// version, the restart of the client.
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
    // before each library load. Paths are bytes in wide text (toWidePath).
    static void addDllSearchPath(const std::wstring& libraryPath);
    // The same for a folder known to be one: an absolute path ending in '/'
    // (anything else is ignored). Asks the file system nothing.
    static void addDllSearchFolder(const std::wstring& folder);
    // The folders added so far, oldest first, each ending in '/'.
    static std::vector<std::wstring> getDllSearchPaths();

    // The client's four version numbers; the project's version unless the host
    // application or a test set others.
    static std::vector<uint32_t> getOrvaneVersion();
    static void setOrvaneVersion(const std::vector<uint32_t>& version);
    static std::wstring getOrvaneComment();

    // Asks for the client to be started again once this process is done: when
    // the process ends through exit() (main returning included), after the
    // host application has run its UI loop to the end and let go of the
    // library, a fresh process of the same executable is started with the
    // arguments this process was started with (read once, when this library
    // was loaded, from /proc/self/cmdline, and kept in a buffer that is wiped
    // when it is freed, since they may hold a URI of a secure scheme; the
    // executable from /proc/self/exe). The new process gets this process's environment and
    // current directory, an empty signal mask and only descriptors 0 to 2; it
    // is not waited for. Several requests give one restart. A process that
    // ends by _exit, a signal or a crash is not restarted. Any thread.
    //
    // Record only (for tests): with the environment variable
    // OMBRIX_RESTART_RECORD_ONLY set to "1" when the request is made, or after
    // setRestartRecordOnly(true), a request is only counted.
    static void TriggerRestartProcess();
    // Requests made so far, recorded or not; never reset.
    static uint32_t restartRequestCount();
    // Overrides the environment variable for the requests made from now on.
    static void setRestartRecordOnly(bool recordOnly);
};

}  // namespace orvaneutils
