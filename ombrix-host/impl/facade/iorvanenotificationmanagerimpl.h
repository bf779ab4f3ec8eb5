// The runtime object's IOrvaneNotificationManager: every method calls every
// implementer at once, inside the caller's call, with the arguments as given;
// it never asks who called. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanenotificationmanager.h"

class IOrvaneNotificationManagerImpl : public IOrvaneNotificationManager, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneNotificationManager;
    static constexpr const IID& iid = IID_IOrvaneNotificationManager;

    explicit IOrvaneNotificationManagerImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE showNotification(std::shared_ptr<void> notification, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE removeNotification(intptr_t value) override;
    HRESULT STDMETHODCALLTYPE updateNotification(intptr_t value) override;
    HRESULT STDMETHODCALLTYPE getTestNotificationHeader(uintptr_t header) override;
    HRESULT STDMETHODCALLTYPE getTestNotificationContent(uintptr_t content) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneNotificationManagerImpl() = default;
};

// The method table. The interface has no event classes.
namespace IOrvaneNotificationManagerNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneNotificationManager, "ombrix-host/impl/facade/iorvanenotificationmanagerimpl");

//                      method                      qualified  rules
OMBRIX_FACADE_BROADCAST(showNotification,           -1,        nullptr);
OMBRIX_FACADE_BROADCAST(removeNotification,         -1,        nullptr);
OMBRIX_FACADE_BROADCAST(updateNotification,         -1,        nullptr);
OMBRIX_FACADE_BROADCAST(getTestNotificationHeader,  -1,        nullptr);
OMBRIX_FACADE_BROADCAST(getTestNotificationContent, -1,        nullptr);
}  // namespace IOrvaneNotificationManagerNamespace
