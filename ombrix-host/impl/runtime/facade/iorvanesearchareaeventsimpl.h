// The runtime object's IOrvaneSearchAreaEvents: reports about one search box
// go at once to the plug-in named by the search area ID's top byte (or, for
// -1, are queued for every implementer); the others are queued for every
// implementer, and ShowLinesList and HideLinesList call every implementer at
// once. Nothing is qualified. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanesearchareaevents.h"

//    method                        delivery                 qualified  rules
#define IORVANESEARCHAREAEVENTS_METHODS(M)                                        \
    M(onSearchboxSelection,         Routed(0, searchAreaID), -1,        nullptr)  \
    M(onSearchboxAction,            Routed(0, searchAreaID), -1,        nullptr)  \
    M(onSearchboxFocus,             Routed(0, searchAreaId), -1,        nullptr)  \
    M(onSearchboxOverlayDisplayed,  Routed(0, searchAreaId), -1,        nullptr)  \
    M(onSearchboxPreEscapePressed,  Routed(0, searchAreaId), -1,        nullptr)  \
    M(onSearchboxEscapePressed,     Routed(0, searchAreaId), -1,        nullptr)  \
    M(onSearchboxOverlaySelection,  Routed(0, searchAreaId), -1,        nullptr)  \
    M(onSearchboxPreActionEnter,    Routed(0, searchAreaId), -1,        nullptr)  \
    M(onSearchBoxInserted,          Queued,                  -1,        nullptr)  \
    M(onSearchBoxRemoved,           Queued,                  -1,        nullptr)  \
    M(onSearchOverlayButtonClicked, Queued,                  -1,        nullptr)  \
    M(onSearchboxTextChanged,       Queued,                  -1,        nullptr)  \
    M(onCallButtonClicked,          Queued,                  -1,        nullptr)  \
    M(onCallButtonFocus,            Routed(0, searchAreaId), -1,        nullptr)  \
    M(ShowLinesList,                Broadcast,               -1,        nullptr)  \
    M(HideLinesList,                Broadcast,               -1,        nullptr)  \
    M(onSearchboxKeyDownAction,     Queued,                  -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneSearchAreaEvents, IORVANESEARCHAREAEVENTS_METHODS);
