// How the host's code names its source file in the log records it writes.
//
// A record names the source file the system defines for the code that writes
// it ("ombrix-host/impl/plugincontainer"), never the path of a file in this
// tree: moving or splitting a file changes no record, and the files of one
// concept share its one name. The names are listed below, once.
//
// A source file says once, at namespace scope, which name its records carry,
//     OMBRIX_LOG_SOURCE(ombrixlog::kPluginContainer);
// and writes each record with
//     OMBRIX_LOG(logger, level, function, text);
// which adds that name and the line of the call; the text is narrow (UTF-8)
// or wide, a pointer or a standard string. A header, or a file that writes a
// record in another file's name (the shutdown road writes the runtime
// object's), names the source at the call:
//     OMBRIX_LOG_AS(ombrixlog::kIOmbrixImpl, logger, level, function, text);
// Neither tests the level: a debug-level record keeps its QELLog_isDebugEnabled
// test at the call, so that its text is built only when it will be written.
#pragma once

#include <string>

#include "qel/qellogger.h"

namespace ombrixlog {

inline constexpr const char* kOmbrix = "ombrix-host/impl/ombrix";
inline constexpr const char* kOmbrixConfig = "ombrix-host/impl/ombrixconfig";
inline constexpr const char* kPluginContainer = "ombrix-host/impl/plugincontainer";
inline constexpr const char* kPluginEventDispatcher = "ombrix-host/impl/plugineventdispatcher";
inline constexpr const char* kIOmbrixImpl = "ombrix-host/impl/iombriximpl";
inline constexpr const char* kFacadeEngine = "ombrix-host/impl/facade/facadeengine";
inline constexpr const char* kHangDetector = "ombrix-host/impl/hangdetector";
inline constexpr const char* kOrvanePrt = "ombrix-host/impl/orvaneprt";
inline constexpr const char* kOrvaneAnalytics = "ombrix-host/impl/orvaneanalytics";

inline void write(QELLoggerHandle logger, int level, const char* source, int line, const char* function,
                  const char* text)
{
    QELLog(logger, level, source, line, function, text);
}

inline void write(QELLoggerHandle logger, int level, const char* source, int line, const char* function,
                  const wchar_t* text)
{
    QELLog(logger, level, source, line, function, text);
}

inline void write(QELLoggerHandle logger, int level, const char* source, int line, const char* function,
                  const std::string& text)
{
    QELLog(logger, level, source, line, function, text.c_str());
}

inline void write(QELLoggerHandle logger, int level, const char* source, int line, const char* function,
                  const std::wstring& text)
{
    QELLog(logger, level, source, line, function, text.c_str());
}

}  // namespace ombrixlog

#define OMBRIX_LOG_SOURCE(name)                            \
    namespace {                                            \
    [[maybe_unused]] constexpr const char* kLogSource = name; \
    }                                                      \
    static_assert(true)

#define OMBRIX_LOG_AS(source, logger, level, function, text) \
    ::ombrixlog::write((logger), (level), (source), __LINE__, (function), (text))

#define OMBRIX_LOG(logger, level, function, text) OMBRIX_LOG_AS(kLogSource, logger, level, function, text)
