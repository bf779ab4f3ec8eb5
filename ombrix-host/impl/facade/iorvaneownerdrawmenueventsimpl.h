// The runtime object's IOrvaneOwnerDrawMenuEvents: every implementer is
// called inside the call, in the container's order, with the caller's words.
// UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneownerdrawmenuevents.h"

class IOrvaneOwnerDrawMenuEventsImpl : public IOrvaneOwnerDrawMenuEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneOwnerDrawMenuEvents;
    static constexpr const IID& iid = IID_IOrvaneOwnerDrawMenuEvents;

    explicit IOrvaneOwnerDrawMenuEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE OnMeasureItem(intptr_t value1, intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE OnDrawItem(intptr_t value1, intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE OnMenuChar(intptr_t value1, intptr_t value2, intptr_t value3, intptr_t value4) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneOwnerDrawMenuEventsImpl() = default;
};

// The method table; no method is ever queued, so there are no event classes.
namespace IOrvaneOwnerDrawMenuEventsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneOwnerDrawMenuEvents, "ombrix-host/impl/facade/iorvaneownerdrawmenueventsimpl");

//                   method            qualified  rules
OMBRIX_FACADE_BROADCAST(OnMeasureItem, -1,        nullptr);
OMBRIX_FACADE_BROADCAST(OnDrawItem,    -1,        nullptr);
OMBRIX_FACADE_BROADCAST(OnMenuChar,    -1,        nullptr);
}  // namespace IOrvaneOwnerDrawMenuEventsNamespace
