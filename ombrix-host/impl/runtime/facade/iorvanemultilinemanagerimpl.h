// The runtime object's IOrvaneMultilineManager: the multiline area's handle
// is queued for every implementer, unchanged. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanemultilinemanager.h"

//    method                     delivery  qualified  rules
#define IORVANEMULTILINEMANAGER_METHODS(M)                      \
    M(SetMultilineHubAreaHandle, Queued,   -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneMultilineManager, IORVANEMULTILINEMANAGER_METHODS);
