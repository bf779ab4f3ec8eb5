// The runtime object's IOrvaneStatusbarEvents: load and unload reports are
// queued for every implementer; a pane report goes to the plug-in that owns
// the pane and qualifies nothing. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanestatusbarevents.h"

//    method                     delivery           qualified  rules
#define IORVANESTATUSBAREVENTS_METHODS(M)                                \
    M(onStatusbarLoaded,         Queued,            0,         nullptr)  \
    M(onStatusbarUnloaded,       Queued,            0,         nullptr)  \
    M(OnStatusBarPaneRegistered, Routed(0, paneId), -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneStatusbarEvents, IORVANESTATUSBAREVENTS_METHODS);
