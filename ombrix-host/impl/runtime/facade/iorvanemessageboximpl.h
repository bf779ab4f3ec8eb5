// The runtime object's IOrvaneMessageBox: both methods call every
// implementer at once, inside the caller's call, with the message box ID
// qualified; nothing is queued. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanemessagebox.h"

//    method                        delivery   qualified  rules
#define IORVANEMESSAGEBOX_METHODS(M)                                \
    M(showUserMessage,              Broadcast, 0,         nullptr)  \
    M(closeAsynchronousUserMessage, Broadcast, 0,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneMessageBox, IORVANEMESSAGEBOX_METHODS);
