// The facade mixins of the runtime object, in the order of its class table:
// IOmbrixImpl derives from RuntimeFacades, and its QueryInterface answers
// each mixin's interface in this order (where two share an IID, the earlier
// one answers). An interface joins the runtime with its line here (and its
// OMBRIX_FACADE_FRAMES line in one of the *frames.cpp files).
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/iorvaneaddcontactwindowimpl.h"
#include "impl/facade/iorvaneaddcustompresencewindowimpl.h"
#include "impl/facade/iorvanecustommenueventsimpl.h"
#include "impl/facade/iorvanecustommenuimpl.h"
#include "impl/facade/iorvanediagnosticseventsimpl.h"
#include "impl/facade/iorvanediagnosticsimpl.h"
#include "impl/facade/iorvanedraganddropeventsimpl.h"
#include "impl/facade/iorvaneerrorlistimpl.h"
#include "impl/facade/iorvanegroupchatdialogimpl.h"
#include "impl/facade/iorvanehubeventsimpl.h"
#include "impl/facade/iorvanehubimpl.h"
#include "impl/facade/iorvaneintegratedconversationwindowimpl.h"
#include "impl/facade/iorvaneintegratedconversationwindoweventsimpl.h"
#include "impl/facade/iorvaneloginimpl.h"
#include "impl/facade/iorvanemessageboxeventsimpl.h"
#include "impl/facade/iorvanemessageboximpl.h"
#include "impl/facade/iorvanemultilineeventsimpl.h"
#include "impl/facade/iorvanemultilinemanagerimpl.h"
#include "impl/facade/iorvanenotificationmanagerimpl.h"
#include "impl/facade/iorvaneoptionswindowimpl.h"
#include "impl/facade/iorvaneoptionswindowtabimpl.h"
#include "impl/facade/iorvaneownerdrawmenueventsimpl.h"
#include "impl/facade/iorvaneproximitymanagerimpl.h"
#include "impl/facade/iorvanereseteventimpl.h"
#include "impl/facade/iorvanesearchareaeventsimpl.h"
#include "impl/facade/iorvanesearchareaimpl.h"
#include "impl/facade/iorvaneshellmenueventsimpl.h"
#include "impl/facade/iorvaneshellmenuimpl.h"
#include "impl/facade/iorvaneshowsimplebrowserwindowimpl.h"
#include "impl/facade/iorvanestatusbareventsimpl.h"
#include "impl/facade/iorvanestatusbarimpl.h"
#include "impl/facade/iorvanetoolbareventsimpl.h"
#include "impl/facade/iorvanetoolbarimpl.h"

using RuntimeFacades = facade::FacadeBases<
    IOrvaneToolbarImpl,
    IOrvaneToolbarEventsImpl,
    IOrvaneStatusbarImpl,
    IOrvaneStatusbarEventsImpl,
    IOrvaneShellMenuImpl,
    IOrvaneShellMenuEventsImpl,
    IOrvaneHubImpl,
    IOrvaneHubEventsImpl,
    IOrvaneDiagnosticsImpl,
    IOrvaneDiagnosticsEventsImpl,
    IOrvaneOptionsWindowImpl,
    IOrvaneOptionsWindowTabImpl,
    IOrvaneMessageBoxImpl,
    IOrvaneMessageBoxEventsImpl,
    IOrvaneNotificationManagerImpl,
    IOrvaneSearchAreaImpl,
    IOrvaneSearchAreaEventsImpl,
    IOrvaneIntegratedConversationWindowImpl,
    IOrvaneIntegratedConversationWindowEventsImpl,
    IOrvaneAddContactWindowImpl,
    IOrvaneAddCustomPresenceWindowImpl,
    IOrvaneShowSimpleBrowserWindowImpl,
    IOrvaneDragAndDropEventsImpl,
    IOrvaneLoginImpl,
    IOrvaneResetEventImpl,
    IOrvaneErrorListImpl,
    IOrvaneCustomMenuImpl,
    IOrvaneCustomMenuEventsImpl,
    IOrvaneMultilineEventsImpl,
    IOrvaneOwnerDrawMenuEventsImpl,
    IOrvaneGroupChatDialogImpl,
    IOrvaneProximityManagerImpl,
    IOrvaneMultilineManagerImpl,
    facade::EndOfMixins>;
