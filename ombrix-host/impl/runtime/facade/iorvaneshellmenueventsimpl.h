// The runtime object's IOrvaneShellMenuEvents: loaded, opened and closed reach
// every implementer at once, inside the caller's call; unloaded is queued for
// every implementer; a command report goes to the plug-in that owns the
// command, or, for command -1, to every implementer through a queued event.
// UI thread only.
#pragma once

#include <memory>

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneshellmenuevents.h"

//    method                      delivery              qualified  rules
#define IORVANESHELLMENUEVENTS_METHODS(M)                                    \
    M(onShellMenuLoaded,          Broadcast,            0,         nullptr)  \
    M(onShellMenuOpened,          Broadcast,            0,         nullptr)  \
    M(onShellMenuClosed,          Broadcast,            0,         nullptr)  \
    M(onShellMenuUnloaded,        Queued,               0,         nullptr)  \
    M(onShellMenuCommandExecuted, Routed(0, commandId), 1,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneShellMenuEvents, IORVANESHELLMENUEVENTS_METHODS);
