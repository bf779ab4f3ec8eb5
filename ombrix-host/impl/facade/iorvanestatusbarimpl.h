// The runtime object's IOrvaneStatusbar: every call goes through the facade
// frame to the plug-in that owns the status bar, or, for status bar -1, to
// every implementer through a queued event. registerStatusBarPane applies the
// UI rules first. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanestatusbar.h"

class IOrvaneStatusbarImpl : public IOrvaneStatusbar, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneStatusbar;
    static constexpr const IID& iid = IID_IOrvaneStatusbar;

    explicit IOrvaneStatusbarImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE registerStatusBarPane(uint32_t statusBarId, uint32_t paneId,
                                                    const wchar_t* buttonMetadata, bool isMasterPane,
                                                    intptr_t value) override;
    HRESULT STDMETHODCALLTYPE removeStatusBarPane(uint32_t statusBarId, uint32_t paneId) override;
    HRESULT STDMETHODCALLTYPE showStatusBarProgress(uint32_t statusBarId, uint32_t paneId, intptr_t value,
                                                    const wchar_t* text, bool flag) override;
    HRESULT STDMETHODCALLTYPE hideStatusBarProgress(uint32_t statusBarId, uint32_t paneId) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneStatusbarImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneStatusbarNamespace {
using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;

OMBRIX_FACADE_INTERFACE(IOrvaneStatusbar, "ombrix-host/impl/facade/iorvanestatusbarimpl");

inline constexpr RuleKey kRegisterPaneConditions[] = {{L"buttonMetadata", 2, RuleUse::Condition}};
inline constexpr RuleKey kRegisterPaneActions[] = {{L"statusBarId", 0, RuleUse::Number},
                                                   {L"paneId", 1, RuleUse::Number},
                                                   {L"buttonMetadata", 2, RuleUse::Text},
                                                   {L"isMasterPane", 3, RuleUse::Bool}};
inline constexpr RuleTable kRegisterPaneRules{kRegisterPaneConditions, kRegisterPaneActions};

//                   method                  routing  name         qualified  rules
OMBRIX_FACADE_ROUTED(registerStatusBarPane,  0,       statusBarId, 1,         &kRegisterPaneRules);
OMBRIX_FACADE_ROUTED(removeStatusBarPane,    0,       statusBarId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(showStatusBarProgress,  0,       statusBarId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(hideStatusBarProgress,  0,       statusBarId, 1,         nullptr);
}  // namespace IOrvaneStatusbarNamespace
