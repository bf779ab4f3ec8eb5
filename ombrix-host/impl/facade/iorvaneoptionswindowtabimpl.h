// The runtime object's IOrvaneOptionsWindowTab: no report is addressed to one
// plug-in and nothing is qualified. onUnRegistered reaches every implementer
// at once, inside the caller's call; every other report is queued for every
// implementer. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneoptionswindowtab.h"

class IOrvaneOptionsWindowTabImpl : public IOrvaneOptionsWindowTab, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneOptionsWindowTab;
    static constexpr const IID& iid = IID_IOrvaneOptionsWindowTab;

    explicit IOrvaneOptionsWindowTabImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onRegistered(const wchar_t* tab, intptr_t value1, intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE onUnRegistered(intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onCreateTabs() override;
    HRESULT STDMETHODCALLTYPE onOKPressed() override;
    HRESULT STDMETHODCALLTYPE onApplyPressed() override;
    HRESULT STDMETHODCALLTYPE onCancelPressed() override;
    HRESULT STDMETHODCALLTYPE onClosing() override;
    HRESULT STDMETHODCALLTYPE onClosed() override;
    HRESULT STDMETHODCALLTYPE onTabSelected(const wchar_t* tab) override;
    HRESULT STDMETHODCALLTYPE onTabFocus(const wchar_t* tab) override;
    HRESULT STDMETHODCALLTYPE onTabEnabled(const wchar_t* tab) override;
    HRESULT STDMETHODCALLTYPE onTabDisabled(const wchar_t* tab) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneOptionsWindowTabImpl() = default;
};

// The method table; the event classes are aliases of the engine's template
// (onUnRegistered, delivered at once, has none).
namespace IOrvaneOptionsWindowTabNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneOptionsWindowTab, "ombrix-host/impl/facade/iorvaneoptionswindowtabimpl");

//                      method            qualified  rules
OMBRIX_FACADE_QUEUED(onRegistered,        -1,        nullptr);
OMBRIX_FACADE_BROADCAST(onUnRegistered,   -1,        nullptr);
OMBRIX_FACADE_QUEUED(onCreateTabs,        -1,        nullptr);
OMBRIX_FACADE_QUEUED(onOKPressed,         -1,        nullptr);
OMBRIX_FACADE_QUEUED(onApplyPressed,      -1,        nullptr);
OMBRIX_FACADE_QUEUED(onCancelPressed,     -1,        nullptr);
OMBRIX_FACADE_QUEUED(onClosing,           -1,        nullptr);
OMBRIX_FACADE_QUEUED(onClosed,            -1,        nullptr);
OMBRIX_FACADE_QUEUED(onTabSelected,       -1,        nullptr);
OMBRIX_FACADE_QUEUED(onTabFocus,          -1,        nullptr);
OMBRIX_FACADE_QUEUED(onTabEnabled,        -1,        nullptr);
OMBRIX_FACADE_QUEUED(onTabDisabled,       -1,        nullptr);
}  // namespace IOrvaneOptionsWindowTabNamespace
