// The journal and switches of the test plug-ins, for every test plug-in
// source (each library that includes this has its own copy, named after its
// own file).
//
// Journal: when OMBRIX_TEST_JOURNAL names a file, journal() appends one line:
//   <plugin>\t<event>\t<thread id>\t<1 on the UI thread, else 0>\t<arguments>\n
// with one write(2) on a file opened with O_APPEND, so lines of several
// plug-ins and threads never mix. testplugins.h's Journal reads them back.
// Switches: OMBRIX_TEST_SWITCHES holds comma-separated "<plugin>.<switch>"
// items ("*.<switch>" for every plug-in), read at each call.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "com/bstr.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "ryx/threadutils.h"

namespace test_plugin {

inline char g_anchor;  // an address inside this library

// The library's file name without ".so".
inline const std::string& pluginName()
{
    static const std::string name = [] {
        Dl_info info{};
        std::string file = dladdr(&g_anchor, &info) && info.dli_fname ? info.dli_fname : "plugin";
        size_t slash = file.rfind('/');
        if (slash != std::string::npos) file = file.substr(slash + 1);
        if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0) file.resize(file.size() - 3);
        return file;
    }();
    return name;
}

inline void journal(const std::string& event, const std::string& args = std::string())
{
    const char* path = std::getenv("OMBRIX_TEST_JOURNAL");
    if (!path || !*path) return;
    std::string line = pluginName() + "\t" + event + "\t" +
                       std::to_string(RYXCoreUtils::ThreadUtils::getCurrentThreadId()) + "\t" +
                       (orvaneutils::WindowsMessageQueueHelper::isUiThread() ? "1" : "0") + "\t" + args + "\n";
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

inline bool switchOn(const char* name)
{
    const char* all = std::getenv("OMBRIX_TEST_SWITCHES");
    if (!all) return false;
    std::string list = std::string(",") + all + ",";
    return list.find("," + pluginName() + "." + name + ",") != std::string::npos ||
           list.find(std::string(",*.") + name + ",") != std::string::npos;
}

inline std::string hex(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

// A wide text as UTF-8; "(null)" for null.
inline std::string text(const wchar_t* value) { return value ? orvaneutils::toString(value) : "(null)"; }

}  // namespace test_plugin
