// The runtime object's IOrvaneResetEvent: each notice is queued for every
// implementer of this interface (not of IOrvaneMultilineEvents, whose IID is
// close). UI thread only.
#pragma once

#include "impl/facade/facademixin.h"
#include "ombrix/iorvaneresetevent.h"

namespace IOrvaneResetEventNamespace {
inline constexpr char kSourceFile[] = "ombrix-host/impl/facade/iorvanereseteventimpl";
}  // namespace IOrvaneResetEventNamespace

//    method         delivery  qualified  rules
#define IORVANERESETEVENT_METHODS(M)                \
    M(onOrvaneReset, Queued,   -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneResetEvent, IORVANERESETEVENT_METHODS);
