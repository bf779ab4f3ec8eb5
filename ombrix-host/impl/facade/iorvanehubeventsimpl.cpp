/*
 * Passes each hub report to the facade engine with its spec from the header's table. Loads and
 * unloads take hubID first, while the tab and presence reports put the tab or area ID first and
 * hubID second. The table relies on that order: position 0 picks the plug-in to call and position
 * 1 is qualified.
 */
#include "impl/facade/iorvanehubeventsimpl.h"

namespace N = IOrvaneHubEventsNamespace;

HRESULT IOrvaneHubEventsImpl::onHubLoaded(uint32_t hubID, const wchar_t* text, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onHubLoadedSpec, hubID, text, value);
}

HRESULT IOrvaneHubEventsImpl::onHubUnloaded(uint32_t hubID)
{
    OMBRIX_FACADE_CALL(N::onHubUnloadedSpec, hubID);
}

HRESULT IOrvaneHubEventsImpl::onHubTabSelected(uint32_t tabItemID, uint32_t hubID)
{
    // For example, when plug-in 2 reports tab 0x05000004 in its hub 9, plug-in 5 is called with
    // tab 4 and hub 0x02000009.
    OMBRIX_FACADE_CALL(N::onHubTabSelectedSpec, tabItemID, hubID);
}

HRESULT IOrvaneHubEventsImpl::onHubTabDeselected(uint32_t tabItemID, uint32_t hubID)
{
    OMBRIX_FACADE_CALL(N::onHubTabDeselectedSpec, tabItemID, hubID);
}

HRESULT IOrvaneHubEventsImpl::onTabAreaRegistered(uint32_t tabItemID, uint32_t hubID, intptr_t value, intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::onTabAreaRegisteredSpec, tabItemID, hubID, value, value2);
}

HRESULT IOrvaneHubEventsImpl::onSelectionContextRequested(
    uint32_t tabItemID, uint32_t hubID, std::shared_ptr<OrvaneSelectionContextStruct> selectionContext)
{
    // For a tabItemID of -1 the report is queued, and shared ownership lets the context outlast
    // this method.
    OMBRIX_FACADE_CALL(N::onSelectionContextRequestedSpec, tabItemID, hubID, selectionContext);
}

HRESULT IOrvaneHubEventsImpl::onRegisteredPresenceDrawArea(uint32_t presenceAreaID, uint32_t hubID, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onRegisteredPresenceDrawAreaSpec, presenceAreaID, hubID, value);
}
