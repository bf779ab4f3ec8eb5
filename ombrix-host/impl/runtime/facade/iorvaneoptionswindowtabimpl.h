// The runtime object's IOrvaneOptionsWindowTab: no report is addressed to one
// plug-in and nothing is qualified. onUnRegistered reaches every implementer
// at once, inside the caller's call; every other report is queued for every
// implementer. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneoptionswindowtab.h"

//    method           delivery   qualified  rules
#define IORVANEOPTIONSWINDOWTAB_METHODS(M)             \
    M(onRegistered,    Queued,    -1,        nullptr)  \
    M(onUnRegistered,  Broadcast, -1,        nullptr)  \
    M(onCreateTabs,    Queued,    -1,        nullptr)  \
    M(onOKPressed,     Queued,    -1,        nullptr)  \
    M(onApplyPressed,  Queued,    -1,        nullptr)  \
    M(onCancelPressed, Queued,    -1,        nullptr)  \
    M(onClosing,       Queued,    -1,        nullptr)  \
    M(onClosed,        Queued,    -1,        nullptr)  \
    M(onTabSelected,   Queued,    -1,        nullptr)  \
    M(onTabFocus,      Queued,    -1,        nullptr)  \
    M(onTabEnabled,    Queued,    -1,        nullptr)  \
    M(onTabDisabled,   Queued,    -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneOptionsWindowTab, IORVANEOPTIONSWINDOWTAB_METHODS);
