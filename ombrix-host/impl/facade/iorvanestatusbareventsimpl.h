// The runtime object's IOrvaneStatusbarEvents: load and unload reports are
// queued for every implementer; a pane report goes to the plug-in that owns
// the pane and qualifies nothing. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanestatusbarevents.h"

class IOrvaneStatusbarEventsImpl : public IOrvaneStatusbarEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneStatusbarEvents;
    static constexpr const IID& iid = IID_IOrvaneStatusbarEvents;

    explicit IOrvaneStatusbarEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onStatusbarLoaded(uint32_t statusBarId, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onStatusbarUnloaded(uint32_t statusBarId) override;
    HRESULT STDMETHODCALLTYPE OnStatusBarPaneRegistered(uint32_t paneId, intptr_t value) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneStatusbarEventsImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneStatusbarEventsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneStatusbarEvents, "ombrix-host/impl/facade/iorvanestatusbareventsimpl");

//                   method                     routing  name    qualified  rules
OMBRIX_FACADE_QUEUED(onStatusbarLoaded,                          0,         nullptr);
OMBRIX_FACADE_QUEUED(onStatusbarUnloaded,                        0,         nullptr);
OMBRIX_FACADE_ROUTED(OnStatusBarPaneRegistered, 0,       paneId, -1,        nullptr);
}  // namespace IOrvaneStatusbarEventsNamespace
