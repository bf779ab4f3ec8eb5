// The runtime object's IOrvaneHubEvents: hub loads and unloads are queued for
// every implementer; reports about one tab or presence area go at once to the
// plug-in that created it (or, for -1, are queued for every implementer).
// UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanehubevents.h"

class IOrvaneHubEventsImpl : public IOrvaneHubEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneHubEvents;
    static constexpr const IID& iid = IID_IOrvaneHubEvents;

    explicit IOrvaneHubEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onHubLoaded(uint32_t hubID, const wchar_t* text, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onHubUnloaded(uint32_t hubID) override;
    HRESULT STDMETHODCALLTYPE onHubTabSelected(uint32_t tabItemID, uint32_t hubID) override;
    HRESULT STDMETHODCALLTYPE onHubTabDeselected(uint32_t tabItemID, uint32_t hubID) override;
    HRESULT STDMETHODCALLTYPE onTabAreaRegistered(uint32_t tabItemID, uint32_t hubID, intptr_t value,
                                                  intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE onSelectionContextRequested(
        uint32_t tabItemID, uint32_t hubID, std::shared_ptr<OrvaneSelectionContextStruct> selectionContext) override;
    HRESULT STDMETHODCALLTYPE onRegisteredPresenceDrawArea(uint32_t presenceAreaID, uint32_t hubID,
                                                           intptr_t value) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneHubEventsImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneHubEventsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneHubEvents, "ombrix-host/impl/facade/iorvanehubeventsimpl");

//                   method                        routing  name            qualified  rules
OMBRIX_FACADE_QUEUED(onHubLoaded,                                           0,         nullptr);
OMBRIX_FACADE_QUEUED(onHubUnloaded,                                         0,         nullptr);
OMBRIX_FACADE_ROUTED(onHubTabSelected,             0,       tabItemID,      1,         nullptr);
OMBRIX_FACADE_ROUTED(onHubTabDeselected,           0,       tabItemID,      1,         nullptr);
OMBRIX_FACADE_ROUTED(onTabAreaRegistered,          0,       tabItemID,      1,         nullptr);
OMBRIX_FACADE_ROUTED(onSelectionContextRequested,  0,       tabItemID,      1,         nullptr);
OMBRIX_FACADE_ROUTED(onRegisteredPresenceDrawArea, 0,       presenceAreaID, 1,         nullptr);
}  // namespace IOrvaneHubEventsNamespace
