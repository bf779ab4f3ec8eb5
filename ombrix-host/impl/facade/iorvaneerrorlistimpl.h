// The runtime object's IOrvaneErrorList: each request is queued for every
// implementer. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneerrorlist.h"

class IOrvaneErrorListImpl : public IOrvaneErrorList, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneErrorList;
    static constexpr const IID& iid = IID_IOrvaneErrorList;

    explicit IOrvaneErrorListImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE markAllErrorsAsRead() override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneErrorListImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneErrorListNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneErrorList, "ombrix-host/impl/facade/iorvaneerrorlistimpl");

//                   method               qualified  rules
OMBRIX_FACADE_QUEUED(markAllErrorsAsRead, -1,        nullptr);
}  // namespace IOrvaneErrorListNamespace
