// The runtime object's IOrvaneDiagnostics: every call is queued for every
// implementer, its ID qualified with the caller's plug-in ID. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanediagnostics.h"

//    method                 delivery  qualified  rules
#define IORVANEDIAGNOSTICS_METHODS(M)                       \
    M(addUpdateServerHealth, Queued,   0,         nullptr)  \
    M(removeServerHealth,    Queued,   0,         nullptr)  \
    M(InsertHubStatusbar,    Queued,   0,         nullptr)  \
    M(RemoveHubStatusbar,    Queued,   0,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneDiagnostics, IORVANEDIAGNOSTICS_METHODS);
