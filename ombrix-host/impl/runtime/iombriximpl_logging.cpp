// IOmbrixImpl: the records plug-ins and facades write through the runtime object.
#include "impl/runtime/iombriximpl.h"

#include <string>

#include "orvaneutils/logger.h"
#include "qel/qellogger.h"

namespace {

// The logger name for a module path: the text between the last separator and
// the last '.', the whole path when it has no separator or no '.'.
std::string loggerNameFor(const std::string& path)
{
    size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return path;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path;
    size_t begin = separator + 1;
    if (dot < begin) return path.substr(begin);
    return path.substr(begin, dot - begin);
}

int32_t mapLevel(int32_t level) { return (level >= 2 && level <= 6) ? level : 4; }

}  // namespace

// ---------------------------------------------------------------- logging for plug-ins

HRESULT IOmbrixImpl::logMessage(int32_t level, const char* sourceFile, std::string modulePath, int32_t line,
                                const char* function, const std::wstring& message)
{
    QELLog(loggerNameFor(modulePath), mapLevel(level), sourceFile, line, function, message.c_str());
    return S_OK;
}

HRESULT IOmbrixImpl::logUiMessage(int32_t level, const char* sourceFile, std::string modulePath, int32_t line,
                                  const char* function, const std::wstring& message)
{
    std::string name = loggerNameFor(modulePath);
    int32_t mapped = mapLevel(level);
    QELLog(name, mapped, sourceFile, line, function, message.c_str());
    orvaneutils::Logger::OrvaneUILog(name, mapped, sourceFile, line, function, message);
    return S_OK;
}

bool IOmbrixImpl::isLogLevelEnabled(int32_t level) { return QELLogger_getLogLevel(m_logger) >= level; }

bool IOmbrixImpl::alwaysFalse() { return false; }

void IOmbrixImpl::logFacadeMessage(int32_t level, const char* sourceFile, const std::string& modulePath, int32_t line,
                                   const char* function, const std::wstring& message)
{
    logMessage(level, sourceFile, modulePath, line, function, message);
}
