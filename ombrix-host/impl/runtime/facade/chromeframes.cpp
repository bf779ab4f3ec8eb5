// The frames of the methods of the main-window chrome facades (toolbar,
// status bar, shell menu, options window and their events), compiled here once. The mixin headers
// declare every frame extern, so that the runtime object's own file does not
// compile them; the facades are spread over a few such files so that no one
// compilation carries them all.
#include "impl/runtime/facade/iorvaneoptionswindowimpl.h"
#include "impl/runtime/facade/iorvaneoptionswindowtabimpl.h"
#include "impl/runtime/facade/iorvaneshellmenuimpl.h"
#include "impl/runtime/facade/iorvaneshellmenueventsimpl.h"
#include "impl/runtime/facade/iorvanestatusbarimpl.h"
#include "impl/runtime/facade/iorvanestatusbareventsimpl.h"
#include "impl/runtime/facade/iorvanetoolbarimpl.h"
#include "impl/runtime/facade/iorvanetoolbareventsimpl.h"

OMBRIX_FACADE_FRAMES(IOrvaneToolbar, IORVANETOOLBAR_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneToolbarEvents, IORVANETOOLBAREVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneStatusbar, IORVANESTATUSBAR_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneStatusbarEvents, IORVANESTATUSBAREVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneShellMenu, IORVANESHELLMENU_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneShellMenuEvents, IORVANESHELLMENUEVENTS_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneOptionsWindow, IORVANEOPTIONSWINDOW_METHODS)
OMBRIX_FACADE_FRAMES(IOrvaneOptionsWindowTab, IORVANEOPTIONSWINDOWTAB_METHODS)
