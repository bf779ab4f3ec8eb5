// The runtime object's IOrvaneDragAndDropEvents: every implementer is called
// inside the call, in the container's order, with the caller's words. UI
// thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanedraganddropevents.h"

//    method       delivery   qualified  rules
#define IORVANEDRAGANDDROPEVENTS_METHODS(M)        \
    M(isDroppable, Broadcast, -1,        nullptr)  \
    M(onDropped,   Broadcast, -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneDragAndDropEvents, IORVANEDRAGANDDROPEVENTS_METHODS);
