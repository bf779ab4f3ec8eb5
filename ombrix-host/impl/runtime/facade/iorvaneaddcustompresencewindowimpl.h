// The runtime object's IOrvaneAddCustomPresenceWindow: each request is
// queued for every implementer. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneaddcustompresencewindow.h"

//    method             delivery  qualified  rules
#define IORVANEADDCUSTOMPRESENCEWINDOW_METHODS(M)       \
    M(addCustomPresence, Queued,   -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneAddCustomPresenceWindow, IORVANEADDCUSTOMPRESENCEWINDOW_METHODS);
