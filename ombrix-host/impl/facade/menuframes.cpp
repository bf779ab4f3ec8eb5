// The frames of the methods of the menu and window facades (custom
// and owner-drawn menus, drag and drop, the single-method windows, login,
// reset, error list), compiled here once. The mixin headers
// declare every frame extern, so that the runtime object's own file does not
// compile them; the facades are spread over a few such files so that no one
// compilation carries them all.
#include "impl/facade/iorvaneaddcontactwindowimpl.h"
#include "impl/facade/iorvaneaddcustompresencewindowimpl.h"
#include "impl/facade/iorvanecustommenuimpl.h"
#include "impl/facade/iorvanecustommenueventsimpl.h"
#include "impl/facade/iorvanedraganddropeventsimpl.h"
#include "impl/facade/iorvaneerrorlistimpl.h"
#include "impl/facade/iorvaneloginimpl.h"
#include "impl/facade/iorvaneownerdrawmenueventsimpl.h"
#include "impl/facade/iorvanereseteventimpl.h"
#include "impl/facade/iorvaneshowsimplebrowserwindowimpl.h"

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
