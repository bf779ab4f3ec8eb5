// The client's user-interface log. Records go to the QEL sink marked "UI"
// (and to log captures with uiLog set); UILogFlush flushes the sink.
#pragma once

#include <string>

#include "platform_export.h"

namespace orvaneutils {
class OMBRIX_PLATFORM_API Logger {
public:
    static void OrvaneUILog(const std::string& loggerName, int level, const char* file, int line,
                            const char* function, const std::wstring& message);
    static void UILogFlush();
};
}  // namespace orvaneutils
