// The runtime object's IOrvaneCustomMenuEvents: a report goes at once to the
// plug-in that owns the menu, named by the menu ID's top byte, with the ID
// reduced to the owner's own number; a menu ID of -1 is queued for every
// implementer. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanecustommenuevents.h"

class IOrvaneCustomMenuEventsImpl : public IOrvaneCustomMenuEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneCustomMenuEvents;
    static constexpr const IID& iid = IID_IOrvaneCustomMenuEvents;

    explicit IOrvaneCustomMenuEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onMenuItemPressed(uint32_t menuId, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onBnrMenuItemPressed(uint32_t menuId, bool flag) override;
    HRESULT STDMETHODCALLTYPE onFooterItemPressed(uint32_t menuId, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onOutsideMenuClicked(uint32_t menuId) override;
    HRESULT STDMETHODCALLTYPE onVolumeBarClicked(uint32_t menuId, intptr_t value) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneCustomMenuEventsImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneCustomMenuEventsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneCustomMenuEvents, "ombrix-host/impl/facade/iorvanecustommenueventsimpl");

//                   method                routing  name            qualified  rules
OMBRIX_FACADE_ROUTED(onMenuItemPressed,    0,       menuId,         -1,        nullptr);
OMBRIX_FACADE_ROUTED(onBnrMenuItemPressed, 0,       menuId,         -1,        nullptr);
OMBRIX_FACADE_ROUTED(onFooterItemPressed,  0,       menuId,         -1,        nullptr);
OMBRIX_FACADE_ROUTED(onOutsideMenuClicked, 0,       menuId,         -1,        nullptr);
OMBRIX_FACADE_ROUTED(onVolumeBarClicked,   0,       menuId,         -1,        nullptr);
}  // namespace IOrvaneCustomMenuEventsNamespace
