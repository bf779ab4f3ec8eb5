// The runtime object's IOrvaneMessageBox: both methods call every
// implementer at once, inside the caller's call, with the message box ID
// qualified; nothing is queued. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanemessagebox.h"

class IOrvaneMessageBoxImpl : public IOrvaneMessageBox, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneMessageBox;
    static constexpr const IID& iid = IID_IOrvaneMessageBox;

    explicit IOrvaneMessageBoxImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE showUserMessage(uint32_t messageBoxId, intptr_t value, UserMessageDescriptor descriptor,
                                              intptr_t value2, intptr_t value3, intptr_t value4) override;
    HRESULT STDMETHODCALLTYPE closeAsynchronousUserMessage(uint32_t messageBoxId, intptr_t value) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneMessageBoxImpl() = default;
};

// The method table. The interface has no event classes.
namespace IOrvaneMessageBoxNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneMessageBox, "ombrix-host/impl/facade/iorvanemessageboximpl");

//                      method                        qualified  rules
OMBRIX_FACADE_BROADCAST(showUserMessage,              0,         nullptr);
OMBRIX_FACADE_BROADCAST(closeAsynchronousUserMessage, 0,         nullptr);
}  // namespace IOrvaneMessageBoxNamespace
