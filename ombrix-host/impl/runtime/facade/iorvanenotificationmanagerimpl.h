// The runtime object's IOrvaneNotificationManager: every method calls every
// implementer at once, inside the caller's call, with the arguments as given;
// it never asks who called. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanenotificationmanager.h"

//    method                      delivery   qualified  rules
#define IORVANENOTIFICATIONMANAGER_METHODS(M)                     \
    M(showNotification,           Broadcast, -1,        nullptr)  \
    M(removeNotification,         Broadcast, -1,        nullptr)  \
    M(updateNotification,         Broadcast, -1,        nullptr)  \
    M(getTestNotificationHeader,  Broadcast, -1,        nullptr)  \
    M(getTestNotificationContent, Broadcast, -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneNotificationManager, IORVANENOTIFICATIONMANAGER_METHODS);
