// The runtime object's IOrvaneGroupChatDialog: each request is queued for
// every implementer; the queued call keeps the shared object alive until all
// of them have run. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanegroupchatdialog.h"

class IOrvaneGroupChatDialogImpl : public IOrvaneGroupChatDialog, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneGroupChatDialog;
    static constexpr const IID& iid = IID_IOrvaneGroupChatDialog;

    explicit IOrvaneGroupChatDialogImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE showGroupChatDialog(std::shared_ptr<void> data, bool flag) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneGroupChatDialogImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneGroupChatDialogNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneGroupChatDialog, "ombrix-host/impl/facade/iorvanegroupchatdialogimpl");

//                   method               qualified  rules
OMBRIX_FACADE_QUEUED(showGroupChatDialog, -1,        nullptr);
}  // namespace IOrvaneGroupChatDialogNamespace
