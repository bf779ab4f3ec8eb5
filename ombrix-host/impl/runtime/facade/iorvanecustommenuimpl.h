// The runtime object's IOrvaneCustomMenu: the menu ID gets the owner's
// plug-in ID in its top byte, and the call is queued for every drawer;
// RemoveMenuItem reaches every drawer inside the call instead. UI thread
// only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanecustommenu.h"

//    method                 delivery   qualified  rules
#define IORVANECUSTOMMENU_METHODS(M)                         \
    M(CreateMenu,            Queued,    0,         nullptr)  \
    M(DestroyMenu,           Queued,    0,         nullptr)  \
    M(AddBnrMenu,            Queued,    0,         nullptr)  \
    M(AddMenuFooter,         Queued,    0,         nullptr)  \
    M(AddMenuFooterVideo,    Queued,    0,         nullptr)  \
    M(ShowMenu,              Queued,    0,         nullptr)  \
    M(HideMenu,              Queued,    0,         nullptr)  \
    M(AddMenuItem,           Queued,    0,         nullptr)  \
    M(RemoveMenuItem,        Broadcast, 0,         nullptr)  \
    M(UpdateParentPosition,  Queued,    0,         nullptr)  \
    M(UpdateMenuItem,        Queued,    0,         nullptr)  \
    M(SetMenuItemChecked,    Queued,    0,         nullptr)  \
    M(ShowMenuItem,          Queued,    0,         nullptr)  \
    M(HideMenuItem,          Queued,    0,         nullptr)  \
    M(SendMenuKeyboardEvent, Queued,    0,         nullptr)  \
    M(SetVolumePos,          Queued,    0,         nullptr)  \
    M(EnableVolume,          Queued,    0,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneCustomMenu, IORVANECUSTOMMENU_METHODS);
