// The runtime object's IOrvaneToolbarEvents: reports about one command or
// status area go to the plug-in that owns it, the others are queued for
// every implementer. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanetoolbarevents.h"

//    method                      delivery                 qualified  rules
#define IORVANETOOLBAREVENTS_METHODS(M)                                         \
    M(onToolbarLoaded,            Queued,                  0,         nullptr)  \
    M(onToolbarUnloaded,          Queued,                  0,         nullptr)  \
    M(onToolbarContextChanged,    Queued,                  0,         nullptr)  \
    M(onToolbarCommandExecuted,   Routed(0, commandId),    1,         nullptr)  \
    M(onToolbarStatusAreaAdded,   Routed(0, statusAreaId), 1,         nullptr)  \
    M(onToolbarKeyDown,           Routed(0, commandId),    1,         nullptr)  \
    M(onToolbarButtonChanged,     Queued,                  1,         nullptr)  \
    M(onToolbarVisibilityChanged, Queued,                  1,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneToolbarEvents, IORVANETOOLBAREVENTS_METHODS);
