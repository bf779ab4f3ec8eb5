/*
 * Passes the options window's reports to the engine, one spec for each report. A queued report
 * returns before implementers have acted on it, so its HRESULT is not their answer.
 */
#include "impl/facade/iorvaneoptionswindowtabimpl.h"

namespace N = IOrvaneOptionsWindowTabNamespace;

HRESULT IOrvaneOptionsWindowTabImpl::onRegistered(const wchar_t* tab, intptr_t value1, intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::onRegisteredSpec, tab, value1, value2);
}

// The one broadcast here: it does not wait in the queue, so it can arrive ahead of an onRegistered
// sent just before it.
HRESULT IOrvaneOptionsWindowTabImpl::onUnRegistered(intptr_t value) { OMBRIX_FACADE_CALL(N::onUnRegisteredSpec, value); }

HRESULT IOrvaneOptionsWindowTabImpl::onCreateTabs() { OMBRIX_FACADE_CALL(N::onCreateTabsSpec); }

HRESULT IOrvaneOptionsWindowTabImpl::onOKPressed() { OMBRIX_FACADE_CALL(N::onOKPressedSpec); }

HRESULT IOrvaneOptionsWindowTabImpl::onApplyPressed() { OMBRIX_FACADE_CALL(N::onApplyPressedSpec); }

HRESULT IOrvaneOptionsWindowTabImpl::onCancelPressed() { OMBRIX_FACADE_CALL(N::onCancelPressedSpec); }

// Queued like onClosed, so the caller does not wait here and no implementer can stop the closing
// through its return value.
HRESULT IOrvaneOptionsWindowTabImpl::onClosing() { OMBRIX_FACADE_CALL(N::onClosingSpec); }

HRESULT IOrvaneOptionsWindowTabImpl::onClosed() { OMBRIX_FACADE_CALL(N::onClosedSpec); }

// The tab name does not pick a recipient; every implementer gets the report and has to compare the
// name itself.
HRESULT IOrvaneOptionsWindowTabImpl::onTabSelected(const wchar_t* tab)
{
    OMBRIX_FACADE_CALL(N::onTabSelectedSpec, tab);
}

HRESULT IOrvaneOptionsWindowTabImpl::onTabFocus(const wchar_t* tab) { OMBRIX_FACADE_CALL(N::onTabFocusSpec, tab); }

HRESULT IOrvaneOptionsWindowTabImpl::onTabEnabled(const wchar_t* tab)
{
    OMBRIX_FACADE_CALL(N::onTabEnabledSpec, tab);
}

HRESULT IOrvaneOptionsWindowTabImpl::onTabDisabled(const wchar_t* tab) { OMBRIX_FACADE_CALL(N::onTabDisabledSpec, tab); }
