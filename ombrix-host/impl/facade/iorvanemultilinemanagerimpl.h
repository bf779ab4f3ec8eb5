// The runtime object's IOrvaneMultilineManager: the multiline area's handle
// is queued for every implementer, unchanged. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanemultilinemanager.h"

class IOrvaneMultilineManagerImpl : public IOrvaneMultilineManager, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneMultilineManager;
    static constexpr const IID& iid = IID_IOrvaneMultilineManager;

    explicit IOrvaneMultilineManagerImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE SetMultilineHubAreaHandle(intptr_t hubAreaHandle) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneMultilineManagerImpl() = default;
};

// The method table; the event class
// (IOrvaneMultilineManagerNamespace::SetMultilineHubAreaHandleEvent) is an
// alias of the engine's one event template.
namespace IOrvaneMultilineManagerNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneMultilineManager, "ombrix-host/impl/facade/iorvanemultilinemanagerimpl");

//                   method                     qualified  rules
OMBRIX_FACADE_QUEUED(SetMultilineHubAreaHandle, -1,        nullptr);
}  // namespace IOrvaneMultilineManagerNamespace
