// The runtime object's IOrvaneOptionsWindow: no request is addressed to one
// plug-in and nothing is qualified. unRegisterTab reaches every implementer at
// once, inside the caller's call; every other request is queued for every
// implementer. registerTab applies the UI rules first. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneoptionswindow.h"

class IOrvaneOptionsWindowImpl : public IOrvaneOptionsWindow, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneOptionsWindow;
    static constexpr const IID& iid = IID_IOrvaneOptionsWindow;

    explicit IOrvaneOptionsWindowImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE registerTab(const wchar_t* id, const wchar_t* name) override;
    HRESULT STDMETHODCALLTYPE unRegisterTab(intptr_t value) override;
    HRESULT STDMETHODCALLTYPE setOKEnabled(intptr_t value) override;
    HRESULT STDMETHODCALLTYPE tabModified(const wchar_t* tab) override;
    HRESULT STDMETHODCALLTYPE tabUnModified(const wchar_t* tab) override;
    HRESULT STDMETHODCALLTYPE tabEnabled(const wchar_t* tab) override;
    HRESULT STDMETHODCALLTYPE tabDisabled(const wchar_t* tab) override;
    HRESULT STDMETHODCALLTYPE openWindowAtTab(const wchar_t* tab) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneOptionsWindowImpl() = default;
};

// The method table; the event classes are aliases of the engine's template
// (unRegisterTab, delivered at once, has none).
namespace IOrvaneOptionsWindowNamespace {
using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;

OMBRIX_FACADE_INTERFACE(IOrvaneOptionsWindow, "ombrix-host/impl/facade/iorvaneoptionswindowimpl");

inline constexpr RuleKey kRegisterTabConditions[] = {{L"id", 0, RuleUse::Condition}, {L"name", 1, RuleUse::Condition}};
inline constexpr RuleKey kRegisterTabActions[] = {{L"id", 0, RuleUse::Text}, {L"name", 1, RuleUse::Text}};
inline constexpr RuleTable kRegisterTabRules{kRegisterTabConditions, kRegisterTabActions};

//                      method            qualified  rules
OMBRIX_FACADE_QUEUED(registerTab,         -1,        &kRegisterTabRules);
OMBRIX_FACADE_BROADCAST(unRegisterTab,    -1,        nullptr);
OMBRIX_FACADE_QUEUED(setOKEnabled,        -1,        nullptr);
OMBRIX_FACADE_QUEUED(tabModified,         -1,        nullptr);
OMBRIX_FACADE_QUEUED(tabUnModified,       -1,        nullptr);
OMBRIX_FACADE_QUEUED(tabEnabled,          -1,        nullptr);
OMBRIX_FACADE_QUEUED(tabDisabled,         -1,        nullptr);
OMBRIX_FACADE_QUEUED(openWindowAtTab,     -1,        nullptr);
}  // namespace IOrvaneOptionsWindowNamespace
