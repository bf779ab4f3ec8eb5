// Runs one call into plug-in code so that an exception it throws stays with
// that plug-in: the exception is caught and logged at level 2 with the
// plug-in's name, and the caller goes on with the next plug-in.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

namespace containerdetail {

// True when `call` returned normally.
template <class F>
bool guardedPluginCall(QELLoggerHandle logger, const char* function, const std::wstring& pluginName,
                       const char* method, F&& call)
{
    try {
        std::forward<F>(call)();
        return true;
    } catch (const std::exception& e) {
        std::string text = std::string("Exception from ") + method + " of plugin " +
                           orvaneutils::toString(pluginName) + ": " + (e.what() ? e.what() : "Unknown exception");
        QELLog(logger, 2, __FILE__, __LINE__, function, text.c_str());
    } catch (...) {
        std::string text = std::string("Exception from ") + method + " of plugin " +
                           orvaneutils::toString(pluginName) + ": Unknown exception";
        QELLog(logger, 2, __FILE__, __LINE__, function, text.c_str());
    }
    return false;
}

}  // namespace containerdetail
