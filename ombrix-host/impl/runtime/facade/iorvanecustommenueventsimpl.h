// The runtime object's IOrvaneCustomMenuEvents: a report goes at once to the
// plug-in that owns the menu, named by the menu ID's top byte, with the ID
// reduced to the owner's own number; a menu ID of -1 is queued for every
// implementer. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanecustommenuevents.h"

//    method                delivery           qualified  rules
#define IORVANECUSTOMMENUEVENTS_METHODS(M)                          \
    M(onMenuItemPressed,    Routed(0, menuId), -1,        nullptr)  \
    M(onBnrMenuItemPressed, Routed(0, menuId), -1,        nullptr)  \
    M(onFooterItemPressed,  Routed(0, menuId), -1,        nullptr)  \
    M(onOutsideMenuClicked, Routed(0, menuId), -1,        nullptr)  \
    M(onVolumeBarClicked,   Routed(0, menuId), -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneCustomMenuEvents, IORVANECUSTOMMENUEVENTS_METHODS);
