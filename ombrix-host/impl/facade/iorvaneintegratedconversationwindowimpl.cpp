/*
 * Passes commands and queries for the integrated conversation window to the conversation manager
 * that the caller names in the first argument. Each method is a single engine call that hands over
 * the method's Spec type and its arguments in declared order; the header's table ties the Spec to
 * argument 0 as the routing ID. With a real ID the manager runs inside the call. With -1, which a
 * uint32_t holds as 4294967295, commands are queued for every implementer, while queries with a
 * raw out-pointer still run at once. Nothing is stored or checked here, and the macro also
 * provides the return.
 */
#include "impl/facade/iorvaneintegratedconversationwindowimpl.h"

namespace N = IOrvaneIntegratedConversationWindowNamespace;

// With a specific manager ID the receiver has run when this returns. With -1 the call is only
// queued, so the HRESULT cannot tell how any implementer dealt with the pane.
HRESULT IOrvaneIntegratedConversationWindowImpl::addConversationPane(uint32_t conversationManagerId, uint32_t paneId,
                                                                     intptr_t value,
                                                                     ConversationPaneDescriptor descriptor,
                                                                     intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::addConversationPaneSpec, conversationManagerId, paneId, value, descriptor, value2);
}

// Five neighbouring arguments share the type intptr_t, so the compiler cannot notice if two of
// them trade places; keep value to value5 in the order of the signature.
HRESULT IOrvaneIntegratedConversationWindowImpl::addTabStatusIcon(uint32_t conversationManagerId, uint32_t statusIconId,
                                                                  const wchar_t* text, intptr_t value, intptr_t value2,
                                                                  intptr_t value3, intptr_t value4, intptr_t value5,
                                                                  bool flag)
{
    OMBRIX_FACADE_CALL(N::addTabStatusIconSpec, conversationManagerId, statusIconId, text, value, value2, value3,
                       value4, value5, flag);
}

// Takes the same leading pair as addTabStatusIcon, manager and then icon, and the table marks
// statusIconId at position 1 for both, so the two calls treat the icon ID alike.
HRESULT IOrvaneIntegratedConversationWindowImpl::removeTabStatusIcon(uint32_t conversationManagerId,
                                                                     uint32_t statusIconId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::removeTabStatusIconSpec, conversationManagerId, statusIconId, value);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::changeConversationPanePreferredSize(uint32_t conversationManagerId,
                                                                                     uint32_t paneId, intptr_t value,
                                                                                     intptr_t value2, intptr_t value3)
{
    OMBRIX_FACADE_CALL(N::changeConversationPanePreferredSizeSpec, conversationManagerId, paneId, value, value2,
                       value3);
}

// Although a conversation ID sits at position 1, the table gives this method -1 as its qualified
// number, unlike the pane methods around it.
HRESULT IOrvaneIntegratedConversationWindowImpl::notifyConversation(uint32_t conversationManagerId,
                                                                    uint32_t conversationId, const wchar_t* text,
                                                                    intptr_t value)
{
    OMBRIX_FACADE_CALL(N::notifyConversationSpec, conversationManagerId, conversationId, text, value);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::removeConversationPane(uint32_t conversationManagerId, uint32_t paneId,
                                                                        intptr_t value, bool flag)
{
    OMBRIX_FACADE_CALL(N::removeConversationPaneSpec, conversationManagerId, paneId, value, flag);
}

// Selects by pane ID. switchToConversationById has the same parameter types but expects a
// conversation ID, so mixing up the two compiles without complaint.
HRESULT IOrvaneIntegratedConversationWindowImpl::switchToConversation(uint32_t conversationManagerId, uint32_t paneId,
                                                                      bool flag)
{
    OMBRIX_FACADE_CALL(N::switchToConversationSpec, conversationManagerId, paneId, flag);
}

// The pop-out window ID is the third argument, after the manager ID and value, which is why the
// table row says 2 where the pane methods say 1. Moving a parameter in front of it means changing
// that number too.
HRESULT IOrvaneIntegratedConversationWindowImpl::requestPopoutWindow(
    uint32_t conversationManagerId, intptr_t value, uint32_t popoutWindowId, ConversationPaneDescriptor descriptor,
    intptr_t value2, intptr_t value3, const wchar_t* text, bool flag, const wchar_t* text2)
{
    OMBRIX_FACADE_CALL(N::requestPopoutWindowSpec, conversationManagerId, value, popoutWindowId, descriptor, value2,
                       value3, text, flag, text2);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::showToolbar(uint32_t conversationManagerId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::showToolbarSpec, conversationManagerId, value);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::hideToolbar(uint32_t conversationManagerId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::hideToolbarSpec, conversationManagerId, value);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::minimizeWindow(uint32_t conversationManagerId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::minimizeWindowSpec, conversationManagerId, value);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::restoreWindow(uint32_t conversationManagerId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::restoreWindowSpec, conversationManagerId, value);
}

// "All" is bounded by the manager ID: with 3 only manager 3 gets the call, and only -1 reaches
// every implementer.
HRESULT IOrvaneIntegratedConversationWindowImpl::minimizeAllWindows(uint32_t conversationManagerId)
{
    OMBRIX_FACADE_CALL(N::minimizeAllWindowsSpec, conversationManagerId);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::restoreAllWindows(uint32_t conversationManagerId)
{
    OMBRIX_FACADE_CALL(N::restoreAllWindowsSpec, conversationManagerId);
}

// The out-pointer keeps this off the queue even for -1, so windowState is never written after the
// caller's call has ended and may point to a local variable.
HRESULT IOrvaneIntegratedConversationWindowImpl::getConversationWindowState(uint32_t conversationManagerId,
                                                                            uint32_t paneId, int32_t* windowState)
{
    OMBRIX_FACADE_CALL(N::getConversationWindowStateSpec, conversationManagerId, paneId, windowState);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::setPaneActive(uint32_t conversationManagerId, uint32_t paneId,
                                                               intptr_t value)
{
    OMBRIX_FACADE_CALL(N::setPaneActiveSpec, conversationManagerId, paneId, value);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::setConversationWindowAlwaysOnTop(uint32_t conversationManagerId,
                                                                                  intptr_t value, bool flag, bool flag2)
{
    OMBRIX_FACADE_CALL(N::setConversationWindowAlwaysOnTopSpec, conversationManagerId, value, flag, flag2);
}

// With -1 several implementers may run against one hwnd result, so a caller that needs the window
// of a certain manager should pass that manager's ID.
HRESULT IOrvaneIntegratedConversationWindowImpl::getHwndForConversation(uint32_t conversationManagerId,
                                                                        uint32_t conversationId, HWND* hwnd)
{
    OMBRIX_FACADE_CALL(N::getHwndForConversationSpec, conversationManagerId, conversationId, hwnd);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::getHwndForPoppedOutConversation(uint32_t conversationManagerId,
                                                                                 uint32_t conversationId, HWND* hwnd)
{
    OMBRIX_FACADE_CALL(N::getHwndForPoppedOutConversationSpec, conversationManagerId, conversationId, hwnd);
}

// The result comes back through a list that caller and receiver share, not through a raw
// out-pointer. This method is therefore not one of the six queries kept off the queue: with -1 the
// list can still be unfilled when the call returns, and shared ownership lets it outlive the call.
HRESULT IOrvaneIntegratedConversationWindowImpl::getActiveConversationsIds(
    uint32_t conversationManagerId, std::shared_ptr<ConversationIdList> conversationIds)
{
    OMBRIX_FACADE_CALL(N::getActiveConversationsIdsSpec, conversationManagerId, conversationIds);
}

// Both arguments deal in uint32_t IDs, but the first is read to choose the manager and the second
// is the address for the answer.
HRESULT IOrvaneIntegratedConversationWindowImpl::getCurrentConversationId(uint32_t conversationManagerId,
                                                                          uint32_t* currentConversationId)
{
    OMBRIX_FACADE_CALL(N::getCurrentConversationIdSpec, conversationManagerId, currentConversationId);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::switchToNextConversation(uint32_t conversationManagerId)
{
    OMBRIX_FACADE_CALL(N::switchToNextConversationSpec, conversationManagerId);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::switchToPreviousConversation(uint32_t conversationManagerId)
{
    OMBRIX_FACADE_CALL(N::switchToPreviousConversationSpec, conversationManagerId);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::isPreloadConversation(uint32_t conversationManagerId,
                                                                       uint32_t conversationId, BOOL* isPreload)
{
    OMBRIX_FACADE_CALL(N::isPreloadConversationSpec, conversationManagerId, conversationId, isPreload);
}

// eventHandler travels as an integer, which carries no reference count; passing it here does not
// by itself keep the object behind it alive.
HRESULT IOrvaneIntegratedConversationWindowImpl::addConversationWindowEventHandler(uint32_t conversationManagerId,
                                                                                   uintptr_t eventHandler)
{
    OMBRIX_FACADE_CALL(N::addConversationWindowEventHandlerSpec, conversationManagerId, eventHandler);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::removeConversationWindowEventHandler(uint32_t conversationManagerId,
                                                                                      uintptr_t eventHandler)
{
    OMBRIX_FACADE_CALL(N::removeConversationWindowEventHandlerSpec, conversationManagerId, eventHandler);
}

// Has the same signature as addConversationWindowEventHandler, and uintptr_t hides the handler's
// type, so the compiler cannot tell when a handler is given to the wrong one of the two.
HRESULT IOrvaneIntegratedConversationWindowImpl::addStatusTabEventHandler(uint32_t conversationManagerId,
                                                                          uintptr_t eventHandler)
{
    OMBRIX_FACADE_CALL(N::addStatusTabEventHandlerSpec, conversationManagerId, eventHandler);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::removeStatusTabEventHandler(uint32_t conversationManagerId,
                                                                             uintptr_t eventHandler)
{
    OMBRIX_FACADE_CALL(N::removeStatusTabEventHandlerSpec, conversationManagerId, eventHandler);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::setConversationAreaHandle(uint32_t conversationManagerId,
                                                                           intptr_t value, intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::setConversationAreaHandleSpec, conversationManagerId, value, value2);
}

// Takes a conversation ID, for which the table has no qualified position (-1), while the pane ID
// in switchToConversation has position 1.
HRESULT IOrvaneIntegratedConversationWindowImpl::switchToConversationById(uint32_t conversationManagerId,
                                                                          uint32_t conversationId, bool flag)
{
    OMBRIX_FACADE_CALL(N::switchToConversationByIdSpec, conversationManagerId, conversationId, flag);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::closeConversation(uint32_t conversationManagerId,
                                                                   uint32_t conversationId)
{
    OMBRIX_FACADE_CALL(N::closeConversationSpec, conversationManagerId, conversationId);
}

// With -1 this is queued, but isChatsTabSelected runs at once. A query made directly after such a
// call can therefore still report the earlier selection; with one manager's ID both calls run in
// order.
HRESULT IOrvaneIntegratedConversationWindowImpl::setChatsTabSelected(uint32_t conversationManagerId, bool selected)
{
    OMBRIX_FACADE_CALL(N::setChatsTabSelectedSpec, conversationManagerId, selected);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::isChatsTabSelected(uint32_t conversationManagerId, intptr_t value,
                                                                    BOOL* isSelected)
{
    OMBRIX_FACADE_CALL(N::isChatsTabSelectedSpec, conversationManagerId, value, isSelected);
}

HRESULT IOrvaneIntegratedConversationWindowImpl::updateMiniSize(uint32_t conversationManagerId, intptr_t value,
                                                                intptr_t value2, intptr_t value3)
{
    OMBRIX_FACADE_CALL(N::updateMiniSizeSpec, conversationManagerId, value, value2, value3);
}

// For -1 the method returns before the implementers have run, so its return is no sign that they
// have finished their work. A specific manager ID makes the call complete first.
HRESULT IOrvaneIntegratedConversationWindowImpl::PreLogOut(uint32_t conversationManagerId, bool flag)
{
    OMBRIX_FACADE_CALL(N::PreLogOutSpec, conversationManagerId, flag);
}
