// The runtime object's IOrvaneAddCustomPresenceWindow: each request is
// queued for every implementer. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneaddcustompresencewindow.h"

class IOrvaneAddCustomPresenceWindowImpl : public IOrvaneAddCustomPresenceWindow, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneAddCustomPresenceWindow;
    static constexpr const IID& iid = IID_IOrvaneAddCustomPresenceWindow;

    explicit IOrvaneAddCustomPresenceWindowImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE addCustomPresence() override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneAddCustomPresenceWindowImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneAddCustomPresenceWindowNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneAddCustomPresenceWindow, "ombrix-host/impl/facade/iorvaneaddcustompresencewindowimpl");

//                   method             qualified  rules
OMBRIX_FACADE_QUEUED(addCustomPresence, -1,        nullptr);
}  // namespace IOrvaneAddCustomPresenceWindowNamespace
