// The frames of the methods of the menu and window facades (custom
// and owner-drawn menus, drag and drop, the single-method windows, login,
// reset, error list), compiled here once. The mixin headers
// declare every frame extern, so that the runtime object's own file does not
// compile them; the facades are spread over a few such files so that no one
// compilation carries them all.
#include "impl/runtime/facade/iorvaneaddcontactwindowimpl.h"
#include "impl/runtime/facade/iorvaneaddcustompresencewindowimpl.h"
#include "impl/runtime/facade/iorvanecustommenuimpl.h"
#include "impl/runtime/facade/iorvanecustommenueventsimpl.h"
#include "impl/runtime/facade/iorvanedraganddropeventsimpl.h"
#include "impl/runtime/facade/iorvaneerrorlistimpl.h"
#include "impl/runtime/facade/iorvaneloginimpl.h"
#include "impl/runtime/facade/iorvaneownerdrawmenueventsimpl.h"
#include "impl/runtime/facade/iorvanereseteventimpl.h"
#include "impl/runtime/facade/iorvaneshowsimplebrowserwindowimpl.h"

OMBRIX_FACADE_FRAMES(IOrvaneCustomMenu, IORVANECUSTOMMENU_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneCustomMenuEvents, IORVANECUSTOMMENUEVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneOwnerDrawMenuEvents, IORVANEOWNERDRAWMENUEVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneDragAndDropEvents, IORVANEDRAGANDDROPEVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneAddContactWindow, IORVANEADDCONTACTWINDOW_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneAddCustomPresenceWindow, IORVANEADDCUSTOMPRESENCEWINDOW_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneShowSimpleBrowserWindow, IORVANESHOWSIMPLEBROWSERWINDOW_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneLogin, IORVANELOGIN_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneResetEvent, IORVANERESETEVENT_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneErrorList, IORVANEERRORLIST_METHODS)
