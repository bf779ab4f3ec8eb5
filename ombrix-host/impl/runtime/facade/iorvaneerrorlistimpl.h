// The runtime object's IOrvaneErrorList: each request is queued for every
// implementer. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneerrorlist.h"

//    method               delivery  qualified  rules
#define IORVANEERRORLIST_METHODS(M)                       \
    M(markAllErrorsAsRead, Queued,   -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneErrorList, IORVANEERRORLIST_METHODS);
