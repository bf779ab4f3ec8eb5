/*
 * Passes each hub command to the facade engine, pairing its spec from the header's table with the
 * arguments in declared order. Apart from the two badge methods, each takes hubID first, and that
 * ID selects the plug-in that receives the call. Where a tab or presence area ID is passed as
 * well, it is qualified with the caller's plug-in ID, so that the reports in IOrvaneHubEvents can
 * be routed back to the creator.
 */
#include "impl/facade/iorvanehubimpl.h"

namespace N = IOrvaneHubNamespace;

HRESULT IOrvaneHubImpl::addHubTab(uint32_t hubID, const wchar_t* hubType, uint32_t tabItemID, const wchar_t* tabType,
                                  HubTabDescriptor descriptor, int32_t preferredPosition, bool onlyDetailView)
{
    // The rule table in the header names these arguments by position, so reordering them means
    // changing its numbers too.
    OMBRIX_FACADE_CALL(N::addHubTabSpec, hubID, hubType, tabItemID, tabType, descriptor, preferredPosition,
                       onlyDetailView);
}

HRESULT IOrvaneHubImpl::removeHubTab(uint32_t hubID, uint32_t tabItemID)
{
    // tabItemID is at position 1 here but at 2 in addHubTab, where hubType comes between, so the
    // two table lines differ in their qualified column.
    OMBRIX_FACADE_CALL(N::removeHubTabSpec, hubID, tabItemID);
}

HRESULT IOrvaneHubImpl::setTabStatus(uint32_t hubID, uint32_t tabItemID, int32_t status)
{
    OMBRIX_FACADE_CALL(N::setTabStatusSpec, hubID, tabItemID, status);
}

HRESULT IOrvaneHubImpl::selectHubTab(uint32_t hubID, uint32_t tabItemID, bool flag1, bool flag2)
{
    OMBRIX_FACADE_CALL(N::selectHubTabSpec, hubID, tabItemID, flag1, flag2);
}

HRESULT IOrvaneHubImpl::setTabReady(uint32_t hubID, uint32_t tabItemID)
{
    OMBRIX_FACADE_CALL(N::setTabReadySpec, hubID, tabItemID);
}

HRESULT IOrvaneHubImpl::setTabButtonCount(uint32_t hubID, uint32_t tabItemID, int32_t count)
{
    OMBRIX_FACADE_CALL(N::setTabButtonCountSpec, hubID, tabItemID, count);
}

HRESULT IOrvaneHubImpl::setTabButtonInnerText(uint32_t hubID, uint32_t tabItemID, const wchar_t* innerText)
{
    // With an owned hub the plug-in gets innerText during this call; with hub -1 the text travels
    // in a queued event instead.
    OMBRIX_FACADE_CALL(N::setTabButtonInnerTextSpec, hubID, tabItemID, innerText);
}

HRESULT IOrvaneHubImpl::setTabButtonInfo(uint32_t hubID, uint32_t tabItemID, const wchar_t* text, const wchar_t* text2,
                                         intptr_t value, intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::setTabButtonInfoSpec, hubID, tabItemID, text, text2, value, value2);
}

HRESULT IOrvaneHubImpl::setTabButtonAccText(uint32_t hubID, uint32_t tabItemID, const wchar_t* accText)
{
    OMBRIX_FACADE_CALL(N::setTabButtonAccTextSpec, hubID, tabItemID, accText);
}

HRESULT IOrvaneHubImpl::registerPresenceDrawArea(uint32_t hubID, uint32_t presenceAreaID)
{
    // The qualified presenceAreaID is what later lets onRegisteredPresenceDrawArea find the
    // plug-in that asked.
    OMBRIX_FACADE_CALL(N::registerPresenceDrawAreaSpec, hubID, presenceAreaID);
}

HRESULT IOrvaneHubImpl::updateSystemTrayInfo(uint32_t hubID, const wchar_t* text, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::updateSystemTrayInfoSpec, hubID, text, value);
}

HRESULT IOrvaneHubImpl::setHubVisibilityState(uint32_t hubID, int32_t state)
{
    OMBRIX_FACADE_CALL(N::setHubVisibilityStateSpec, hubID, state);
}

HRESULT IOrvaneHubImpl::addBadgeToTaskbarIcon(intptr_t value, intptr_t value2, intptr_t value3, intptr_t value4)
{
    // None of the four words is a hub ID, so there is no owner to route to.
    OMBRIX_FACADE_CALL(N::addBadgeToTaskbarIconSpec, value, value2, value3, value4);
}

HRESULT IOrvaneHubImpl::removeBadgeFromTaskbarIcon(intptr_t value)
{
    OMBRIX_FACADE_CALL(N::removeBadgeFromTaskbarIconSpec, value);
}

HRESULT IOrvaneHubImpl::flashTaskbarIcon(uint32_t hubID)
{
    OMBRIX_FACADE_CALL(N::flashTaskbarIconSpec, hubID);
}

HRESULT IOrvaneHubImpl::nonInteractiveSessionStateChanged(uint32_t hubID, const wchar_t* text, bool flag)
{
    OMBRIX_FACADE_CALL(N::nonInteractiveSessionStateChangedSpec, hubID, text, flag);
}
