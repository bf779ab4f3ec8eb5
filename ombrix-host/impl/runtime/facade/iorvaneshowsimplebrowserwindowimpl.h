// The runtime object's IOrvaneShowSimpleBrowserWindow: every implementer is
// called inside the call, each with its own reference to the shared object;
// the runtime keeps none after the call. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneshowsimplebrowserwindow.h"

//    method                   delivery   qualified  rules
#define IORVANESHOWSIMPLEBROWSERWINDOW_METHODS(M)              \
    M(showSimpleBrowserWindow, Broadcast, -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneShowSimpleBrowserWindow, IORVANESHOWSIMPLEBROWSERWINDOW_METHODS);
