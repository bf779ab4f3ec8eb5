// The runtime object's IOrvaneResetEvent: each notice is queued for every
// implementer of this interface (not of IOrvaneMultilineEvents, whose IID is
// close). UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneresetevent.h"

class IOrvaneResetEventImpl : public IOrvaneResetEvent, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneResetEvent;
    static constexpr const IID& iid = IID_IOrvaneResetEvent;

    explicit IOrvaneResetEventImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onOrvaneReset() override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneResetEventImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneResetEventNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneResetEvent, "ombrix-host/impl/facade/iorvanereseteventimpl");

//                   method         qualified  rules
OMBRIX_FACADE_QUEUED(onOrvaneReset, -1,        nullptr);
}  // namespace IOrvaneResetEventNamespace
