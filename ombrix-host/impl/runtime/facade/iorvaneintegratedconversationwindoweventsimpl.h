// The runtime object's IOrvaneIntegratedConversationWindowEvents: news of
// the conversation window manager and the conversations are queued for every
// implementer; pane and pop-out window callbacks go at once to the plug-in
// that owns the pane or window (queued for every implementer when the ID is
// -1); onConversationClosed reaches every implementer inside the call. UI
// thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneintegratedconversationwindowevents.h"

//    method                               delivery                   qualified  rules
#define IORVANEINTEGRATEDCONVERSATIONWINDOWEVENTS_METHODS(M)                               \
    M(onConversationWindowManagerLoaded,   Queued,                    0,         nullptr)  \
    M(onConversationWindowManagerUnloaded, Queued,                    0,         nullptr)  \
    M(onConversationAdded,                 Queued,                    0,         nullptr)  \
    M(onConversationUpdated,               Queued,                    0,         nullptr)  \
    M(onConversationRemoved,               Queued,                    0,         nullptr)  \
    M(onConversationSelected,              Queued,                    0,         nullptr)  \
    M(onConversationWindowActive,          Queued,                    0,         nullptr)  \
    M(isContentDroppable,                  Routed(0, paneId),         1,         nullptr)  \
    M(onContentDropped,                    Routed(0, paneId),         1,         nullptr)  \
    M(onConversationClosed,                Broadcast,                 0,         nullptr)  \
    M(onConversationCloseRequested,        Routed(0, paneId),         1,         nullptr)  \
    M(onPopoutWindowClosed,                Routed(0, popoutWindowId), 1,         nullptr)  \
    M(onConversationPaneAdded,             Routed(0, paneId),         1,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneIntegratedConversationWindowEvents, IORVANEINTEGRATEDCONVERSATIONWINDOWEVENTS_METHODS);
