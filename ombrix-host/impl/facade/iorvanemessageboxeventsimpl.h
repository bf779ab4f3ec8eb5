// The runtime object's IOrvaneMessageBoxEvents: a closed message box is
// reported at once to the plug-in that asked for it, or, for -1, queued for
// every implementer. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanemessageboxevents.h"

class IOrvaneMessageBoxEventsImpl : public IOrvaneMessageBoxEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneMessageBoxEvents;
    static constexpr const IID& iid = IID_IOrvaneMessageBoxEvents;

    explicit IOrvaneMessageBoxEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onMessageBoxClosed(uint32_t messageBoxId, intptr_t value) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneMessageBoxEventsImpl() = default;
};

// The method table; the event class is an alias of the engine's template.
namespace IOrvaneMessageBoxEventsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneMessageBoxEvents, "ombrix-host/impl/facade/iorvanemessageboxeventsimpl");

//                   method              routing  name          qualified  rules
OMBRIX_FACADE_ROUTED(onMessageBoxClosed, 0,       messageBoxId, -1,        nullptr);
}  // namespace IOrvaneMessageBoxEventsNamespace
