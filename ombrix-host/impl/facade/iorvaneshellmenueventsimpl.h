// The runtime object's IOrvaneShellMenuEvents: loaded, opened and closed reach
// every implementer at once, inside the caller's call; unloaded is queued for
// every implementer; a command report goes to the plug-in that owns the
// command, or, for command -1, to every implementer through a queued event.
// UI thread only.
#pragma once

#include <memory>

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneshellmenuevents.h"

class IOrvaneShellMenuEventsImpl : public IOrvaneShellMenuEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneShellMenuEvents;
    static constexpr const IID& iid = IID_IOrvaneShellMenuEvents;

    explicit IOrvaneShellMenuEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onShellMenuLoaded(uint32_t menuId, intptr_t value, std::shared_ptr<void> data) override;
    HRESULT STDMETHODCALLTYPE onShellMenuOpened(uint32_t menuId, intptr_t value, std::shared_ptr<void> data) override;
    HRESULT STDMETHODCALLTYPE onShellMenuClosed(uint32_t menuId) override;
    HRESULT STDMETHODCALLTYPE onShellMenuUnloaded(uint32_t menuId) override;
    HRESULT STDMETHODCALLTYPE onShellMenuCommandExecuted(uint32_t commandId, uint32_t menuId,
                                                         std::shared_ptr<void> data, const wchar_t* text) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneShellMenuEventsImpl() = default;
};

// The method table. Only the two methods that can queue have event classes.
namespace IOrvaneShellMenuEventsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneShellMenuEvents, "ombrix-host/impl/facade/iorvaneshellmenueventsimpl");

//                      method                      routing  name       qualified  rules
OMBRIX_FACADE_BROADCAST(onShellMenuLoaded,                              0,         nullptr);
OMBRIX_FACADE_BROADCAST(onShellMenuOpened,                              0,         nullptr);
OMBRIX_FACADE_BROADCAST(onShellMenuClosed,                              0,         nullptr);
OMBRIX_FACADE_QUEUED(onShellMenuUnloaded,                               0,         nullptr);
OMBRIX_FACADE_ROUTED(onShellMenuCommandExecuted,    0,       commandId, 1,         nullptr);
}  // namespace IOrvaneShellMenuEventsNamespace
