// The runtime object's IOrvaneIntegratedConversationWindow: every call goes
// at once to the conversation manager named by `conversationManagerId`, or,
// for -1, to every implementer: through a queued event, except the queries
// with an out-pointer, which call every implementer inside the caller's call
// so that the answer is there when it returns. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneintegratedconversationwindow.h"

//    method                                delivery                          qualified  rules
#define IORVANEINTEGRATEDCONVERSATIONWINDOW_METHODS(M)                                             \
    M(addConversationPane,                  Routed(0, conversationManagerId), 1,         nullptr)  \
    M(addTabStatusIcon,                     Routed(0, conversationManagerId), 1,         nullptr)  \
    M(removeTabStatusIcon,                  Routed(0, conversationManagerId), 1,         nullptr)  \
    M(changeConversationPanePreferredSize,  Routed(0, conversationManagerId), 1,         nullptr)  \
    M(notifyConversation,                   Routed(0, conversationManagerId), -1,        nullptr)  \
    M(removeConversationPane,               Routed(0, conversationManagerId), 1,         nullptr)  \
    M(switchToConversation,                 Routed(0, conversationManagerId), 1,         nullptr)  \
    M(requestPopoutWindow,                  Routed(0, conversationManagerId), 2,         nullptr)  \
    M(showToolbar,                          Routed(0, conversationManagerId), -1,        nullptr)  \
    M(hideToolbar,                          Routed(0, conversationManagerId), -1,        nullptr)  \
    M(minimizeWindow,                       Routed(0, conversationManagerId), -1,        nullptr)  \
    M(restoreWindow,                        Routed(0, conversationManagerId), -1,        nullptr)  \
    M(minimizeAllWindows,                   Routed(0, conversationManagerId), -1,        nullptr)  \
    M(restoreAllWindows,                    Routed(0, conversationManagerId), -1,        nullptr)  \
    M(getConversationWindowState,           Routed(0, conversationManagerId), 1,         nullptr)  \
    M(setPaneActive,                        Routed(0, conversationManagerId), 1,         nullptr)  \
    M(setConversationWindowAlwaysOnTop,     Routed(0, conversationManagerId), -1,        nullptr)  \
    M(getHwndForConversation,               Routed(0, conversationManagerId), -1,        nullptr)  \
    M(getHwndForPoppedOutConversation,      Routed(0, conversationManagerId), -1,        nullptr)  \
    M(getActiveConversationsIds,            Routed(0, conversationManagerId), -1,        nullptr)  \
    M(getCurrentConversationId,             Routed(0, conversationManagerId), -1,        nullptr)  \
    M(switchToNextConversation,             Routed(0, conversationManagerId), -1,        nullptr)  \
    M(switchToPreviousConversation,         Routed(0, conversationManagerId), -1,        nullptr)  \
    M(isPreloadConversation,                Routed(0, conversationManagerId), -1,        nullptr)  \
    M(addConversationWindowEventHandler,    Routed(0, conversationManagerId), -1,        nullptr)  \
    M(removeConversationWindowEventHandler, Routed(0, conversationManagerId), -1,        nullptr)  \
    M(addStatusTabEventHandler,             Routed(0, conversationManagerId), -1,        nullptr)  \
    M(removeStatusTabEventHandler,          Routed(0, conversationManagerId), -1,        nullptr)  \
    M(setConversationAreaHandle,            Routed(0, conversationManagerId), -1,        nullptr)  \
    M(switchToConversationById,             Routed(0, conversationManagerId), -1,        nullptr)  \
    M(closeConversation,                    Routed(0, conversationManagerId), -1,        nullptr)  \
    M(setChatsTabSelected,                  Routed(0, conversationManagerId), -1,        nullptr)  \
    M(isChatsTabSelected,                   Routed(0, conversationManagerId), -1,        nullptr)  \
    M(updateMiniSize,                       Routed(0, conversationManagerId), -1,        nullptr)  \
    M(PreLogOut,                            Routed(0, conversationManagerId), -1,        nullptr)
// Expands the method table above into the runtime object's side of this interface, with one row
// giving each method its delivery, the argument to qualify and its UI rules. Every row routes on
// argument 0, the manager ID, and none has a rule table, so no UI rule changes these calls. The
// qualified column is a zero-based argument index, and -1 leaves all arguments as given:
// addConversationPane qualifies argument 1, requestPopoutWindow argument 2, showToolbar nothing.
// Both indexes count parameters by position, so reordering a method's parameters in the interface
// means changing its row too, or the wrong argument is routed on or qualified.
OMBRIX_FACADE_MIXIN(IOrvaneIntegratedConversationWindow, IORVANEINTEGRATEDCONVERSATIONWINDOW_METHODS);
