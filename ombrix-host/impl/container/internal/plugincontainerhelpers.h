// What the container's source files share: its logger and the small helpers
// its records and its ID table use. Only the container's own files include it.
#pragma once

#include <cstdint>
#include <string>

#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

namespace containerdetail {

inline QELLoggerHandle s_logger = QELLogger_getLogger("Ombrix-plugincontainer");

inline void logText(int level, int line, const char* function, const std::wstring& text)
{
    QELLog(s_logger, level, __FILE__, line, function, text.c_str());
}

inline void logNarrow(int level, int line, const char* function, const std::string& text)
{
    QELLog(s_logger, level, __FILE__, line, function, text.c_str());
}

inline bool debugEnabled() { return QELLog_isDebugEnabled(s_logger) != 0; }

// Plug-in IDs below this are found through the ID table (a routing ID's top
// byte always is); the counter hands out larger ones too, found by a walk.
constexpr uint32_t kMaxIndexedId = 4096;

inline std::wstring wide(const std::string& text) { return orvaneutils::toWideString(text); }

}  // namespace containerdetail
