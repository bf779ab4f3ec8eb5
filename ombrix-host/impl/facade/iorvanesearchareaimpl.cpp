/*
 * Forwards search area calls from one plug-in to the implementers of the interface. Each method
 * only names its spec from the header's table and lists its arguments; the spec decides whether
 * the call is queued or made at once, which argument is qualified and whether rules apply. The
 * macro also supplies the HRESULT, since no body has a return of its own. To change how a method
 * is delivered, change its table row, not its body.
 */
#include "impl/facade/iorvanesearchareaimpl.h"

namespace N = IOrvaneSearchAreaNamespace;

// The arguments must stay in declared order, because the rule table finds them by position:
// buttonTypes is 7 only while searchAreaID is 0 and nothing between them moves.
HRESULT IOrvaneSearchAreaImpl::InsertSearchBox(uint32_t searchAreaID, intptr_t searchAreaHWND,
                                               const wchar_t* searchAreaName, const wchar_t* searchBoxPromptText,
                                               intptr_t value, bool setFocus, std::shared_ptr<void> payload,
                                               const wchar_t* buttonTypes, int32_t searchResultView, bool searchCiOnly)
{
    OMBRIX_FACADE_CALL(N::InsertSearchBoxSpec, searchAreaID, searchAreaHWND, searchAreaName, searchBoxPromptText,
                       value, setFocus, payload, buttonTypes, searchResultView, searchCiOnly);
}

// Implementers run before this returns, while InsertSearchBox only queues its call, so a caller
// that inserts and then removes at once cannot count on implementers seeing the two in that order.
HRESULT IOrvaneSearchAreaImpl::RemoveSearchBox(uint32_t searchAreaID)
{
    OMBRIX_FACADE_CALL(N::RemoveSearchBoxSpec, searchAreaID);
}

HRESULT IOrvaneSearchAreaImpl::HideSearchOverlay(uint32_t searchAreaID)
{
    OMBRIX_FACADE_CALL(N::HideSearchOverlaySpec, searchAreaID);
}

// The payload is type-erased: this layer can pass it on but not read it, so caller and implementer
// must agree on its real type.
HRESULT IOrvaneSearchAreaImpl::PopulateSearchBox(uint32_t searchAreaID, std::shared_ptr<void> payload)
{
    OMBRIX_FACADE_CALL(N::PopulateSearchBoxSpec, searchAreaID, payload);
}

HRESULT IOrvaneSearchAreaImpl::SetSearchBoxFocus(uint32_t searchAreaID, bool flag)
{
    OMBRIX_FACADE_CALL(N::SetSearchBoxFocusSpec, searchAreaID, flag);
}

HRESULT IOrvaneSearchAreaImpl::SetSearchBoxPromptText(uint32_t searchAreaID, const wchar_t* text,
                                                      std::string narrowText)
{
    OMBRIX_FACADE_CALL(N::SetSearchBoxPromptTextSpec, searchAreaID, text, narrowText);
}

HRESULT IOrvaneSearchAreaImpl::SetSearchOverlayOffset(uint32_t searchAreaID, intptr_t value, intptr_t value2,
                                                      intptr_t value3, intptr_t value4)
{
    OMBRIX_FACADE_CALL(N::SetSearchOverlayOffsetSpec, searchAreaID, value, value2, value3, value4);
}

HRESULT IOrvaneSearchAreaImpl::EnableSearchBox(uint32_t searchAreaID, bool flag)
{
    OMBRIX_FACADE_CALL(N::EnableSearchBoxSpec, searchAreaID, flag);
}

HRESULT IOrvaneSearchAreaImpl::AddSearchOverlayButton(uint32_t searchAreaID, intptr_t value, const wchar_t* text,
                                                      const wchar_t* text2, intptr_t value2, const wchar_t* text3)
{
    OMBRIX_FACADE_CALL(N::AddSearchOverlayButtonSpec, searchAreaID, value, text, text2, value2, text3);
}

HRESULT IOrvaneSearchAreaImpl::RemoveSearchOverlayButton(uint32_t searchAreaID, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::RemoveSearchOverlayButtonSpec, searchAreaID, value);
}

HRESULT IOrvaneSearchAreaImpl::EnableCallButton() { OMBRIX_FACADE_CALL(N::EnableCallButtonSpec); }

HRESULT IOrvaneSearchAreaImpl::DisableCallButton() { OMBRIX_FACADE_CALL(N::DisableCallButtonSpec); }

HRESULT IOrvaneSearchAreaImpl::EnableCallCapability() { OMBRIX_FACADE_CALL(N::EnableCallCapabilitySpec); }

HRESULT IOrvaneSearchAreaImpl::DisableCallCapability() { OMBRIX_FACADE_CALL(N::DisableCallCapabilitySpec); }

HRESULT IOrvaneSearchAreaImpl::DoDefaultAction(uint32_t searchAreaID, std::shared_ptr<void> payload)
{
    OMBRIX_FACADE_CALL(N::DoDefaultActionSpec, searchAreaID, payload);
}
