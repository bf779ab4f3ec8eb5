// The frames of the methods of the hub and search facades (hub,
// diagnostics, message box, notifications, search area and their events), compiled here once. The mixin headers
// declare every frame extern, so that the runtime object's own file does not
// compile them; the facades are spread over a few such files so that no one
// compilation carries them all.
#include "impl/runtime/facade/iorvanediagnosticsimpl.h"
#include "impl/runtime/facade/iorvanediagnosticseventsimpl.h"
#include "impl/runtime/facade/iorvanehubimpl.h"
#include "impl/runtime/facade/iorvanehubeventsimpl.h"
#include "impl/runtime/facade/iorvanemessageboximpl.h"
#include "impl/runtime/facade/iorvanemessageboxeventsimpl.h"
#include "impl/runtime/facade/iorvanenotificationmanagerimpl.h"
#include "impl/runtime/facade/iorvanesearchareaimpl.h"
#include "impl/runtime/facade/iorvanesearchareaeventsimpl.h"

OMBRIX_FACADE_FRAMES(IOrvaneHub, IORVANEHUB_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneHubEvents, IORVANEHUBEVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneDiagnostics, IORVANEDIAGNOSTICS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneDiagnosticsEvents, IORVANEDIAGNOSTICSEVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneMessageBox, IORVANEMESSAGEBOX_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneMessageBoxEvents, IORVANEMESSAGEBOXEVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneNotificationManager, IORVANENOTIFICATIONMANAGER_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneSearchArea, IORVANESEARCHAREA_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneSearchAreaEvents, IORVANESEARCHAREAEVENTS_METHODS)
