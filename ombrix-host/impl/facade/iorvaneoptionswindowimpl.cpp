/*
 * Passes the options window requests to the engine, each with the spec that fixes whether it is
 * queued or broadcast.
 */
#include "impl/facade/iorvaneoptionswindowimpl.h"

namespace N = IOrvaneOptionsWindowNamespace;

// The order matters: kRegisterTabRules finds id at position 0 and name at position 1, so swapping
// them here would apply each rule to the wrong string.
HRESULT IOrvaneOptionsWindowImpl::registerTab(const wchar_t* id, const wchar_t* name)
{
    OMBRIX_FACADE_CALL(N::registerTabSpec, id, name);
}

// Runs inside the call, whereas registerTab is queued, so the two need not reach implementers in
// call order.
HRESULT IOrvaneOptionsWindowImpl::unRegisterTab(intptr_t value) { OMBRIX_FACADE_CALL(N::unRegisterTabSpec, value); }

HRESULT IOrvaneOptionsWindowImpl::setOKEnabled(intptr_t value) { OMBRIX_FACADE_CALL(N::setOKEnabledSpec, value); }

HRESULT IOrvaneOptionsWindowImpl::tabModified(const wchar_t* tab) { OMBRIX_FACADE_CALL(N::tabModifiedSpec, tab); }

HRESULT IOrvaneOptionsWindowImpl::tabUnModified(const wchar_t* tab) { OMBRIX_FACADE_CALL(N::tabUnModifiedSpec, tab); }

HRESULT IOrvaneOptionsWindowImpl::tabEnabled(const wchar_t* tab) { OMBRIX_FACADE_CALL(N::tabEnabledSpec, tab); }

HRESULT IOrvaneOptionsWindowImpl::tabDisabled(const wchar_t* tab) { OMBRIX_FACADE_CALL(N::tabDisabledSpec, tab); }

HRESULT IOrvaneOptionsWindowImpl::openWindowAtTab(const wchar_t* tab)
{
    OMBRIX_FACADE_CALL(N::openWindowAtTabSpec, tab);
}
