// The runtime object's IOrvaneOwnerDrawMenuEvents: every implementer is
// called inside the call, in the container's order, with the caller's words.
// UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneownerdrawmenuevents.h"

//    method         delivery   qualified  rules
#define IORVANEOWNERDRAWMENUEVENTS_METHODS(M)        \
    M(OnMeasureItem, Broadcast, -1,        nullptr)  \
    M(OnDrawItem,    Broadcast, -1,        nullptr)  \
    M(OnMenuChar,    Broadcast, -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneOwnerDrawMenuEvents, IORVANEOWNERDRAWMENUEVENTS_METHODS);
