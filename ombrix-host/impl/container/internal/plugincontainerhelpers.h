// What the container's source files share: its logger and the small helpers
// its records and its ID table use. Only the container's own files include it.
#pragma once

#include <cstdint>
#include <string>

#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

namespace containerdetail {

inline QELLoggerHandle s_logger = QELLogger_getLogger("Ombrix-plugincontainer");

inline bool debugEnabled() { return QELLog_isDebugEnabled(s_logger) != 0; }

// Plug-in IDs below this are found through the ID table (a routing ID's top
// byte always is); the counter hands out larger ones too, found by a walk.
constexpr uint32_t kMaxIndexedId = 4096;

inline std::wstring wide(const std::string& text) { return orvaneutils::toWideString(text); }

}  // namespace containerdetail
