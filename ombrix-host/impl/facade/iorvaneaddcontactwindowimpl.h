// The runtime object's IOrvaneAddContactWindow: each request is queued, with
// a copy of its text, for every implementer. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneaddcontactwindow.h"

class IOrvaneAddContactWindowImpl : public IOrvaneAddContactWindow, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneAddContactWindow;
    static constexpr const IID& iid = IID_IOrvaneAddContactWindow;

    explicit IOrvaneAddContactWindowImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE addContact(const wchar_t* text) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneAddContactWindowImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneAddContactWindowNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneAddContactWindow, "ombrix-host/impl/facade/iorvaneaddcontactwindowimpl");

//                   method      qualified  rules
OMBRIX_FACADE_QUEUED(addContact, -1,        nullptr);
}  // namespace IOrvaneAddContactWindowNamespace
