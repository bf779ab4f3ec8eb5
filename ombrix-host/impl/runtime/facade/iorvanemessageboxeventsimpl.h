// The runtime object's IOrvaneMessageBoxEvents: a closed message box is
// reported at once to the plug-in that asked for it, or, for -1, queued for
// every implementer. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanemessageboxevents.h"

//    method              delivery                 qualified  rules
#define IORVANEMESSAGEBOXEVENTS_METHODS(M)                              \
    M(onMessageBoxClosed, Routed(0, messageBoxId), -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneMessageBoxEvents, IORVANEMESSAGEBOXEVENTS_METHODS);
