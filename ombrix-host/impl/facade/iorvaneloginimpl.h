// The runtime object's IOrvaneLogin: each request is queued for every
// implementer. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanelogin.h"

class IOrvaneLoginImpl : public IOrvaneLogin, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneLogin;
    static constexpr const IID& iid = IID_IOrvaneLogin;

    explicit IOrvaneLoginImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE RenewSSOSession() override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneLoginImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneLoginNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneLogin, "ombrix-host/impl/facade/iorvaneloginimpl");

//                   method           qualified  rules
OMBRIX_FACADE_QUEUED(RenewSSOSession, -1,        nullptr);
}  // namespace IOrvaneLoginNamespace
