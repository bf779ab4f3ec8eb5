// The runtime object's IOrvaneDragAndDropEvents: every implementer is called
// inside the call, in the container's order, with the caller's words. UI
// thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanedraganddropevents.h"

class IOrvaneDragAndDropEventsImpl : public IOrvaneDragAndDropEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneDragAndDropEvents;
    static constexpr const IID& iid = IID_IOrvaneDragAndDropEvents;

    explicit IOrvaneDragAndDropEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE isDroppable(intptr_t value1, intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE onDropped(intptr_t value) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneDragAndDropEventsImpl() = default;
};

// The method table; no method is ever queued, so there are no event classes.
namespace IOrvaneDragAndDropEventsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneDragAndDropEvents, "ombrix-host/impl/facade/iorvanedraganddropeventsimpl");

//                   method          qualified  rules
OMBRIX_FACADE_BROADCAST(isDroppable, -1,        nullptr);
OMBRIX_FACADE_BROADCAST(onDropped,   -1,        nullptr);
}  // namespace IOrvaneDragAndDropEventsNamespace
