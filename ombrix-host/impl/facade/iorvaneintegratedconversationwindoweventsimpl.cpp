/*
 * Forwards news of the conversation window manager and of conversations to the interface's
 * implementers, with one engine call as the whole body of each method. The Spec type named in that
 * call comes from the table in the header and settles whether the event is queued, routed by its
 * first argument or delivered to every implementer before the method returns. The methods hold no
 * state and check no argument. None has a return statement of its own, so the macro has to supply
 * the HRESULT as well.
 */
#include "impl/facade/iorvaneintegratedconversationwindoweventsimpl.h"

namespace N = IOrvaneIntegratedConversationWindowEventsNamespace;

HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationWindowManagerLoaded(uint32_t id, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onConversationWindowManagerLoadedSpec, id, value);
}

HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationWindowManagerUnloaded(uint32_t id)
{
    OMBRIX_FACADE_CALL(N::onConversationWindowManagerUnloadedSpec, id);
}

HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationAdded(uint32_t id, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onConversationAddedSpec, id, value);
}

// Among the queued events only this one carries text; text1 and text2 reach the receivers later
// than the call that passed them.
HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationUpdated(uint32_t id, intptr_t value,
                                                                             const wchar_t* text1,
                                                                             const wchar_t* text2)
{
    OMBRIX_FACADE_CALL(N::onConversationUpdatedSpec, id, value, text1, text2);
}

HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationRemoved(uint32_t id, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onConversationRemovedSpec, id, value);
}

HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationSelected(uint32_t id, intptr_t value1,
                                                                              intptr_t value2, bool selected)
{
    OMBRIX_FACADE_CALL(N::onConversationSelectedSpec, id, value1, value2, selected);
}

HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationWindowActive(uint32_t id, intptr_t value,
                                                                                  bool active)
{
    OMBRIX_FACADE_CALL(N::onConversationWindowActiveSpec, id, value, active);
}

// The table routes by argument 0, so paneId must stay first. Both IDs are uint32_t, so swapping
// them in the macro call would still compile but would pick the receiver by the wrong number.
HRESULT IOrvaneIntegratedConversationWindowEventsImpl::isContentDroppable(uint32_t paneId, uint32_t id,
                                                                          intptr_t value1, intptr_t value2,
                                                                          intptr_t value3)
{
    OMBRIX_FACADE_CALL(N::isContentDroppableSpec, paneId, id, value1, value2, value3);
}

HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onContentDropped(uint32_t paneId, uint32_t id, intptr_t value1,
                                                                        intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::onContentDroppedSpec, paneId, id, value1, value2);
}

// Here the implementers have already run when the method returns, unlike onConversationRemoved,
// which only queues its news.
HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationClosed(uint32_t id, intptr_t value1,
                                                                            intptr_t value2, intptr_t value3)
{
    OMBRIX_FACADE_CALL(N::onConversationClosedSpec, id, value1, value2, value3);
}

// A request concerns one owner: with paneId 7 only the plug-in that owns pane 7 is called, whereas
// onConversationClosed tells every implementer.
HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationCloseRequested(uint32_t paneId, uint32_t id,
                                                                                    intptr_t value1, intptr_t value2,
                                                                                    intptr_t value3)
{
    OMBRIX_FACADE_CALL(N::onConversationCloseRequestedSpec, paneId, id, value1, value2, value3);
}

// The routing number is a pop-out window ID here, not a pane ID, although both are plain uint32_t
// values in first place.
HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onPopoutWindowClosed(uint32_t popoutWindowId, uint32_t id,
                                                                            intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onPopoutWindowClosedSpec, popoutWindowId, id, value);
}

HRESULT IOrvaneIntegratedConversationWindowEventsImpl::onConversationPaneAdded(uint32_t paneId, uint32_t id,
                                                                               intptr_t value1, intptr_t value2,
                                                                               intptr_t value3, intptr_t value4)
{
    OMBRIX_FACADE_CALL(N::onConversationPaneAddedSpec, paneId, id, value1, value2, value3, value4);
}
