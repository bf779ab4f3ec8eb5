// The runtime object's IOrvaneHubEvents: hub loads and unloads are queued for
// every implementer; reports about one tab or presence area go at once to the
// plug-in that created it (or, for -1, are queued for every implementer).
// UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanehubevents.h"

//    method                        delivery                   qualified  rules
#define IORVANEHUBEVENTS_METHODS(M)                                                 \
    M(onHubLoaded,                  Queued,                    0,         nullptr)  \
    M(onHubUnloaded,                Queued,                    0,         nullptr)  \
    M(onHubTabSelected,             Routed(0, tabItemID),      1,         nullptr)  \
    M(onHubTabDeselected,           Routed(0, tabItemID),      1,         nullptr)  \
    M(onTabAreaRegistered,          Routed(0, tabItemID),      1,         nullptr)  \
    M(onSelectionContextRequested,  Routed(0, tabItemID),      1,         nullptr)  \
    M(onRegisteredPresenceDrawArea, Routed(0, presenceAreaID), 1,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneHubEvents, IORVANEHUBEVENTS_METHODS);
