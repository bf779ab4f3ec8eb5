// The facade mixins of the runtime object, in the order of its class table:
// IOmbrixImpl derives from RuntimeFacades, and its QueryInterface answers
// each mixin's interface in this order (where two share an IID, the earlier
// one answers). An interface joins the runtime with its line here (and its
// OMBRIX_FACADE_FRAMES line in one of the *frames.cpp files).
#pragma once

#include "impl/runtime/facade/facaderuntime.h"
#include "impl/runtime/facade/iorvaneaddcontactwindowimpl.h"
#include "impl/runtime/facade/iorvaneaddcustompresencewindowimpl.h"
#include "impl/runtime/facade/iorvanecustommenueventsimpl.h"
#include "impl/runtime/facade/iorvanecustommenuimpl.h"
#include "impl/runtime/facade/iorvanediagnosticseventsimpl.h"
#include "impl/runtime/facade/iorvanediagnosticsimpl.h"
#include "impl/runtime/facade/iorvanedraganddropeventsimpl.h"
#include "impl/runtime/facade/iorvaneerrorlistimpl.h"
#include "impl/runtime/facade/iorvanegroupchatdialogimpl.h"
#include "impl/runtime/facade/iorvanehubeventsimpl.h"
#include "impl/runtime/facade/iorvanehubimpl.h"
#include "impl/runtime/facade/iorvaneintegratedconversationwindowimpl.h"
#include "impl/runtime/facade/iorvaneintegratedconversationwindoweventsimpl.h"
#include "impl/runtime/facade/iorvaneloginimpl.h"
#include "impl/runtime/facade/iorvanemessageboxeventsimpl.h"
#include "impl/runtime/facade/iorvanemessageboximpl.h"
#include "impl/runtime/facade/iorvanemultilineeventsimpl.h"
#include "impl/runtime/facade/iorvanemultilinemanagerimpl.h"
#include "impl/runtime/facade/iorvanenotificationmanagerimpl.h"
#include "impl/runtime/facade/iorvaneoptionswindowimpl.h"
#include "impl/runtime/facade/iorvaneoptionswindowtabimpl.h"
#include "impl/runtime/facade/iorvaneownerdrawmenueventsimpl.h"
#include "impl/runtime/facade/iorvaneproximitymanagerimpl.h"
#include "impl/runtime/facade/iorvanereseteventimpl.h"
#include "impl/runtime/facade/iorvanesearchareaeventsimpl.h"
#include "impl/runtime/facade/iorvanesearchareaimpl.h"
#include "impl/runtime/facade/iorvaneshellmenueventsimpl.h"
#include "impl/runtime/facade/iorvaneshellmenuimpl.h"
#include "impl/runtime/facade/iorvaneshowsimplebrowserwindowimpl.h"
#include "impl/runtime/facade/iorvanestatusbareventsimpl.h"
#include "impl/runtime/facade/iorvanestatusbarimpl.h"
#include "impl/runtime/facade/iorvanetoolbareventsimpl.h"
#include "impl/runtime/facade/iorvanetoolbarimpl.h"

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
