// The runtime object's IOrvaneMultilineEvents: each notice is queued for
// every implementer, in call order, never merged. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanemultilineevents.h"

//    method                    delivery  qualified  rules
#define IORVANEMULTILINEEVENTS_METHODS(M)                      \
    M(onMultilineEnabled,       Queued,   -1,        nullptr)  \
    M(onMultilineDisabled,      Queued,   -1,        nullptr)  \
    M(onPreferredLineUpdated,   Queued,   -1,        nullptr)  \
    M(onMultilineAvailable,     Queued,   -1,        nullptr)  \
    M(onMultilineUnavailable,   Queued,   -1,        nullptr)  \
    M(onMultilineDisconnected,  Queued,   -1,        nullptr)  \
    M(onSinglelineEnabled,      Queued,   -1,        nullptr)  \
    M(onSinglelineDisabled,     Queued,   -1,        nullptr)  \
    M(onSinglelineAvailable,    Queued,   -1,        nullptr)  \
    M(onSinglelineUnavailable,  Queued,   -1,        nullptr)  \
    M(onSinglelineDisconnected, Queued,   -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneMultilineEvents, IORVANEMULTILINEEVENTS_METHODS);
