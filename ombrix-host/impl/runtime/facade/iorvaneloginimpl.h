// The runtime object's IOrvaneLogin: each request is queued for every
// implementer. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanelogin.h"

//    method           delivery  qualified  rules
#define IORVANELOGIN_METHODS(M)                       \
    M(RenewSSOSession, Queued,   -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneLogin, IORVANELOGIN_METHODS);
