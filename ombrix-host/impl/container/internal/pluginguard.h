// Runs one call into plug-in code so that an exception it throws stays with
// that plug-in: the exception is caught and logged at level 2 with the
// plug-in's name, and the caller goes on with the next plug-in.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "impl/logsource.h"
#include "orvaneutils/guard.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

namespace containerdetail {

// True when `call` returned normally.
template <class F>
bool guardedPluginCall(QELLoggerHandle logger, const char* function, const std::wstring& pluginName,
                       const char* method, F&& call)
{
    return orvaneutils::guardCall(std::forward<F>(call), [&](const char* what) {
        std::string text = std::string("Exception from ") + method + " of plugin " +
                           orvaneutils::toString(pluginName) + ": " + (what ? what : "Unknown exception");
        OMBRIX_LOG_AS(ombrixlog::kPluginContainer, logger, 2, function, text);
    });
}

}  // namespace containerdetail
