/*
 * Holds the non-template helpers that the call frame runs around a delivery. The log path goes
 * through writeFacadeLog, which passes each record to the runtime with the host library's path and
 * may mirror it to stderr first. Rule values become integers in ruleNumber, and exceptions caught
 * in queued events go straight to the QEL logger without a runtime object.
 */
#include "impl/facade/internal/facadeengine.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

namespace facade {

namespace {

// A debugger is attached when the kernel names a tracer for this process.
bool debuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The prefix is 10 characters long and atoi skips the tab after it. An unreadable status
        // file counts as no debugger.
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

}  // namespace

namespace {

// "/lib/libombrix.so.1.0.0" -> "/lib/libombrix.so": the records' logger is the
// module's base name, which must not change with the library's version.
std::string withoutVersionSuffix(std::string path)
{
    size_t so = path.rfind(".so.");
    if (so == std::string::npos || path.find('/', so) != std::string::npos) return path;
    // Only digits and dots may follow, so "libx.so.1-rc" stays whole.
    if (path.find_first_not_of("0123456789.", so + 4) != std::string::npos) return path;
    path.resize(so + 3);
    return path;
}

}  // namespace

const std::string& hostModulePath()
{
    // Resolved once, on first use; a failed lookup is cached as an empty path.
    static const std::string path = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&hostModulePath), &info) || !info.dli_fname) return std::string();
        char resolved[PATH_MAX];
        // Resolving symlinks can yield the versioned file name, hence the trim afterwards.
        if (realpath(info.dli_fname, resolved)) return withoutVersionSuffix(resolved);
        return withoutVersionSuffix(info.dli_fname);
    }();
    return path;
}

std::wstring widen(const char* text)
{
    std::wstring out;
    if (!text) return out;
    // One wide character per byte, with no UTF-8 decoding; the unsigned cast keeps bytes from 0x80
    // up from turning negative.
    for (; *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

void writeFacadeLog(FacadeRuntime* runtime, int32_t level, bool traced, const char* sourceFile, int32_t line,
                    const std::string& function, const std::wstring& message)
{
    // Testing traced first spares untraced records the read of /proc.
    if (traced && debuggerAttached()) {
        std::string text = orvaneutils::toString(message);
        std::fprintf(stderr, "%s\r\n%s(%d) : function [%s]\n", text.c_str(), sourceFile, line, function.c_str());
    }
    runtime->logFacadeMessage(level, sourceFile, hostModulePath(), line, function.c_str(), message);
}

int32_t ruleNumber(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Clamping at every digit keeps the next multiplication from overflowing. The cap is
        // 2147483648, one above INT_MAX, so "-2147483648" still reaches INT_MIN while "2147483648"
        // returns INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

void logEscapedException(const char* implName, const char* method, const char* what)
{
    static QELLoggerHandle logger = QELLogger_getLogger("Ombrix-Facade");
    std::string message = std::string("A plug-in let an exception escape from ") + implName + "::" + method +
                          " in a queued call: " + (what ? what : "unknown exception");
    QELLog(logger, 2, __FILE__, __LINE__, "facade::FacadeEvent::execute", message.c_str());
}

}  // namespace facade
