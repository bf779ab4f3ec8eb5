/*
 * Forwards toolbar reports to the facade engine. Each method pairs its arguments with the Spec
 * from the header's table, and that Spec decides the delivery: command executed, status area added
 * and key down are routed by their first argument, while the other five are queued for every
 * implementer. The methods keep nothing between calls.
 */
#include "impl/facade/iorvanetoolbareventsimpl.h"

namespace N = IOrvaneToolbarEventsNamespace;

HRESULT IOrvaneToolbarEventsImpl::onToolbarLoaded(uint32_t toolbarId, std::shared_ptr<void> data, intptr_t value1,
                                                  const wchar_t* text, intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::onToolbarLoadedSpec, toolbarId, data, value1, text, value2);
}

HRESULT IOrvaneToolbarEventsImpl::onToolbarUnloaded(uint32_t toolbarId)
{
    OMBRIX_FACADE_CALL(N::onToolbarUnloadedSpec, toolbarId);
}

HRESULT IOrvaneToolbarEventsImpl::onToolbarContextChanged(uint32_t toolbarId, const wchar_t* text,
                                                          std::shared_ptr<void> data1, std::shared_ptr<void> data2,
                                                          intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onToolbarContextChangedSpec, toolbarId, text, data1, data2, value);
}

// Routed by commandId at position 0, so that argument must stay first; id follows at position 1,
// the number in the qualified column of its row.
HRESULT IOrvaneToolbarEventsImpl::onToolbarCommandExecuted(uint32_t commandId, uint32_t id,
                                                           std::shared_ptr<void> data, GUID value16,
                                                           const wchar_t* text, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onToolbarCommandExecutedSpec, commandId, id, data, value16, text, value);
}

HRESULT IOrvaneToolbarEventsImpl::onToolbarStatusAreaAdded(uint32_t statusAreaId, uint32_t id, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onToolbarStatusAreaAddedSpec, statusAreaId, id, value);
}

HRESULT IOrvaneToolbarEventsImpl::onToolbarKeyDown(uint32_t commandId, uint32_t id, intptr_t value1, intptr_t value2,
                                                   intptr_t value3)
{
    OMBRIX_FACADE_CALL(N::onToolbarKeyDownSpec, commandId, id, value1, value2, value3);
}

// The first argument is a plain value and not an ID to route by, so this report is queued, unlike
// onToolbarKeyDown.
HRESULT IOrvaneToolbarEventsImpl::onToolbarButtonChanged(intptr_t value, uint32_t id, GUID value16)
{
    OMBRIX_FACADE_CALL(N::onToolbarButtonChangedSpec, value, id, value16);
}

HRESULT IOrvaneToolbarEventsImpl::onToolbarVisibilityChanged(intptr_t value, uint32_t id, bool visible)
{
    OMBRIX_FACADE_CALL(N::onToolbarVisibilityChangedSpec, value, id, visible);
}
