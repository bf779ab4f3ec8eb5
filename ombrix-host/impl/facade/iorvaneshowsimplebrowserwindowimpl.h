// The runtime object's IOrvaneShowSimpleBrowserWindow: every implementer is
// called inside the call, each with its own reference to the shared object;
// the runtime keeps none after the call. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneshowsimplebrowserwindow.h"

class IOrvaneShowSimpleBrowserWindowImpl : public IOrvaneShowSimpleBrowserWindow, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneShowSimpleBrowserWindow;
    static constexpr const IID& iid = IID_IOrvaneShowSimpleBrowserWindow;

    explicit IOrvaneShowSimpleBrowserWindowImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE showSimpleBrowserWindow(std::shared_ptr<void> data) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneShowSimpleBrowserWindowImpl() = default;
};

// The method table; no method is ever queued, so there are no event classes.
namespace IOrvaneShowSimpleBrowserWindowNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneShowSimpleBrowserWindow, "ombrix-host/impl/facade/iorvaneshowsimplebrowserwindowimpl");

//                   method                      qualified  rules
OMBRIX_FACADE_BROADCAST(showSimpleBrowserWindow, -1,        nullptr);
}  // namespace IOrvaneShowSimpleBrowserWindowNamespace
