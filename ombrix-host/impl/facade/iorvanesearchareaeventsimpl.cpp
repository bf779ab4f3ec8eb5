/*
 * Forwards search box, overlay and call button events to the engine, each with the spec that bears
 * its own name. The spec, not the body, selects how an event is handled, and the bodies neither
 * check an argument nor keep any state between calls.
 */
#include "impl/facade/iorvanesearchareaeventsimpl.h"

namespace N = IOrvaneSearchAreaEventsNamespace;

// The payload is taken by value, so it stays alive at least until this method returns. Its type is
// erased, so sender and receiver must agree on the real type: a cast back from void is not
// checked. An empty pointer is passed on as it is.
HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxSelection(uint32_t searchAreaID, std::shared_ptr<void> payload)
{
    OMBRIX_FACADE_CALL(N::onSearchboxSelectionSpec, searchAreaID, payload);
}

HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxAction(uint32_t searchAreaID, std::shared_ptr<void> payload)
{
    OMBRIX_FACADE_CALL(N::onSearchboxActionSpec, searchAreaID, payload);
}

HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxFocus(uint32_t searchAreaId, bool flag)
{
    OMBRIX_FACADE_CALL(N::onSearchboxFocusSpec, searchAreaId, flag);
}

HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxOverlayDisplayed(uint32_t searchAreaId, bool flag)
{
    OMBRIX_FACADE_CALL(N::onSearchboxOverlayDisplayedSpec, searchAreaId, flag);
}

// Nothing here ties this to onSearchboxEscapePressed; the caller has to send both events, and in
// the right order.
HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxPreEscapePressed(uint32_t searchAreaId)
{
    OMBRIX_FACADE_CALL(N::onSearchboxPreEscapePressedSpec, searchAreaId);
}

HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxEscapePressed(uint32_t searchAreaId, bool flag)
{
    OMBRIX_FACADE_CALL(N::onSearchboxEscapePressedSpec, searchAreaId, flag);
}

HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxOverlaySelection(uint32_t searchAreaId, std::shared_ptr<void> payload)
{
    OMBRIX_FACADE_CALL(N::onSearchboxOverlaySelectionSpec, searchAreaId, payload);
}

// Likewise separate from onSearchboxAction, which this call does not trigger.
HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxPreActionEnter(uint32_t searchAreaId, std::shared_ptr<void> payload)
{
    OMBRIX_FACADE_CALL(N::onSearchboxPreActionEnterSpec, searchAreaId, payload);
}

// The first argument is an intptr_t here, not the uint32_t of the events above. In a 64-bit build
// an unsigned 0xFFFFFFFF widens to 4294967295, not to -1, so the two forms must not be compared
// carelessly.
HRESULT IOrvaneSearchAreaEventsImpl::onSearchBoxInserted(intptr_t value, const wchar_t* text, const wchar_t* text2)
{
    OMBRIX_FACADE_CALL(N::onSearchBoxInsertedSpec, value, text, text2);
}

HRESULT IOrvaneSearchAreaEventsImpl::onSearchBoxRemoved(intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onSearchBoxRemovedSpec, value);
}

HRESULT IOrvaneSearchAreaEventsImpl::onSearchOverlayButtonClicked(intptr_t value, intptr_t value2,
                                                                  std::shared_ptr<void> payload)
{
    OMBRIX_FACADE_CALL(N::onSearchOverlayButtonClickedSpec, value, value2, payload);
}

HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxTextChanged(intptr_t value, std::shared_ptr<void> payload)
{
    OMBRIX_FACADE_CALL(N::onSearchboxTextChangedSpec, value, payload);
}

HRESULT IOrvaneSearchAreaEventsImpl::onCallButtonClicked(intptr_t value, std::shared_ptr<void> payload)
{
    OMBRIX_FACADE_CALL(N::onCallButtonClickedSpec, value, payload);
}

HRESULT IOrvaneSearchAreaEventsImpl::onCallButtonFocus(uint32_t searchAreaId, bool flag)
{
    OMBRIX_FACADE_CALL(N::onCallButtonFocusSpec, searchAreaId, flag);
}

// Sent like the events around it, with no arguments; no list is shown or hidden in this method
// itself.
HRESULT IOrvaneSearchAreaEventsImpl::ShowLinesList() { OMBRIX_FACADE_CALL(N::ShowLinesListSpec); }

HRESULT IOrvaneSearchAreaEventsImpl::HideLinesList() { OMBRIX_FACADE_CALL(N::HideLinesListSpec); }

HRESULT IOrvaneSearchAreaEventsImpl::onSearchboxKeyDownAction(intptr_t value, intptr_t value2, intptr_t value3)
{
    OMBRIX_FACADE_CALL(N::onSearchboxKeyDownActionSpec, value, value2, value3);
}
