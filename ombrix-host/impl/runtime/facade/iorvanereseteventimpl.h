// The runtime object's IOrvaneResetEvent: each notice is queued for every
// implementer of this interface (not of IOrvaneMultilineEvents, whose IID is
// close). UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneresetevent.h"

//    method         delivery  qualified  rules
#define IORVANERESETEVENT_METHODS(M)                \
    M(onOrvaneReset, Queued,   -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneResetEvent, IORVANERESETEVENT_METHODS);
