// The frames of the methods of the conversation facades (the
// integrated conversation window and its events, the multiline and proximity
// managers, line states, group chat), compiled here once. The mixin headers
// declare every frame extern, so that the runtime object's own file does not
// compile them; the facades are spread over a few such files so that no one
// compilation carries them all.
#include "impl/runtime/facade/iorvanegroupchatdialogimpl.h"
#include "impl/runtime/facade/iorvaneintegratedconversationwindowimpl.h"
#include "impl/runtime/facade/iorvaneintegratedconversationwindoweventsimpl.h"
#include "impl/runtime/facade/iorvanemultilineeventsimpl.h"
#include "impl/runtime/facade/iorvanemultilinemanagerimpl.h"
#include "impl/runtime/facade/iorvaneproximitymanagerimpl.h"

OMBRIX_FACADE_FRAMES(IOrvaneIntegratedConversationWindow, IORVANEINTEGRATEDCONVERSATIONWINDOW_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneIntegratedConversationWindowEvents, IORVANEINTEGRATEDCONVERSATIONWINDOWEVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneMultilineManager, IORVANEMULTILINEMANAGER_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneMultilineEvents, IORVANEMULTILINEEVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneProximityManager, IORVANEPROXIMITYMANAGER_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneGroupChatDialog, IORVANEGROUPCHATDIALOG_METHODS)
