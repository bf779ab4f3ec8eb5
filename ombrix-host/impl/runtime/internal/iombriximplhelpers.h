// What the runtime object's source files share: the check of a setter's text
// and the way a slot reaches the UI thread. Only the runtime object's own
// files include it.
#pragma once

#include <string>

#include "com/com.h"
#include "impl/logsource.h"
#include "impl/runtime/iombriximpl.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

namespace runtimedetail {

// A setter's text, or a level-2 record that nothing is stored or written.
inline bool givenText(QELLoggerHandle logger, const wchar_t* text, const char* function)
{
    if (text) return true;
    std::string method = function;
    method = method.substr(method.rfind(':') + 1);
    OMBRIX_LOG_AS(ombrixlog::kIOmbrixImpl, logger, 2, function,
                  method + " was given no text; nothing is stored or written");
    return false;
}

}  // namespace runtimedetail

template <class Body>
HRESULT IOmbrixImpl::onUiThread(Body body)
{
    if (orvaneutils::WindowsMessageQueueHelper::runsUiCode()) {
        body(*this);
        return S_OK;
    }
    // Posted, not waited for: the UI thread may be waiting for the caller
    // (a plug-in whose destroy joins the worker that asked for the exit).
    // The task keeps the runtime object alive until it has run or been dropped.
    CComPtr<IOmbrix> keep(static_cast<IOmbrix*>(this));
    orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([keep, body]() mutable {
        body(*static_cast<IOmbrixImpl*>(keep.p));
    });
    return S_OK;
}
