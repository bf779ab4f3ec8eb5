// The runtime object's IOrvaneAddContactWindow: each request is queued, with
// a copy of its text, for every implementer. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneaddcontactwindow.h"

//    method      delivery  qualified  rules
#define IORVANEADDCONTACTWINDOW_METHODS(M)       \
    M(addContact, Queued,   -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneAddContactWindow, IORVANEADDCONTACTWINDOW_METHODS);
