// The runtime object's IOrvaneToolbarEvents: reports about one command or
// status area go to the plug-in that owns it, the others are queued for
// every implementer. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanetoolbarevents.h"

// One base of the runtime object. It stays abstract, because getRuntime is left to the deriving
// class, and it carries its own copy of the FacadeMixinData that the runtime's constructor fills
// with container, dispatcher and thread ID.
class IOrvaneToolbarEventsImpl : public IOrvaneToolbarEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneToolbarEvents;
    // The runtime's interface table takes the address of this IID and uses the Interface alias
    // above it, so both names must stay as they are; a mixin without Interface gets no entry in
    // QueryInterface.
    static constexpr const IID& iid = IID_IOrvaneToolbarEvents;

    explicit IOrvaneToolbarEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onToolbarLoaded(uint32_t toolbarId, std::shared_ptr<void> data, intptr_t value1,
                                              const wchar_t* text, intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE onToolbarUnloaded(uint32_t toolbarId) override;
    HRESULT STDMETHODCALLTYPE onToolbarContextChanged(uint32_t toolbarId, const wchar_t* text,
                                                      std::shared_ptr<void> data1, std::shared_ptr<void> data2,
                                                      intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onToolbarCommandExecuted(uint32_t commandId, uint32_t id, std::shared_ptr<void> data,
                                                       GUID value16, const wchar_t* text, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onToolbarStatusAreaAdded(uint32_t statusAreaId, uint32_t id, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onToolbarKeyDown(uint32_t commandId, uint32_t id, intptr_t value1, intptr_t value2,
                                               intptr_t value3) override;
    HRESULT STDMETHODCALLTYPE onToolbarButtonChanged(intptr_t value, uint32_t id, GUID value16) override;
    HRESULT STDMETHODCALLTYPE onToolbarVisibilityChanged(intptr_t value, uint32_t id, bool visible) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    // Protected and not virtual: outside code can't delete through a pointer to this mixin, so the
    // object's life ends through the reference count of IOmbrixImpl.
    ~IOrvaneToolbarEventsImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneToolbarEventsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneToolbarEvents, "ombrix-host/impl/facade/iorvanetoolbareventsimpl");

//                   method                      routing  name          qualified  rules
OMBRIX_FACADE_QUEUED(onToolbarLoaded,                                   0,         nullptr);
OMBRIX_FACADE_QUEUED(onToolbarUnloaded,                                 0,         nullptr);
OMBRIX_FACADE_QUEUED(onToolbarContextChanged,                           0,         nullptr);
// Routing 0 picks the argument at position 0, which is named again beside it. Changing the
// parameter order of the method means changing this row too.
OMBRIX_FACADE_ROUTED(onToolbarCommandExecuted,   0,       commandId,    1,         nullptr);
OMBRIX_FACADE_ROUTED(onToolbarStatusAreaAdded,   0,       statusAreaId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(onToolbarKeyDown,           0,       commandId,    1,         nullptr);
// Qualified is 1 here because id is the second parameter, whereas the toolbar ID of the three
// queued rows further up is the first, at position 0.
OMBRIX_FACADE_QUEUED(onToolbarButtonChanged,                            1,         nullptr);
OMBRIX_FACADE_QUEUED(onToolbarVisibilityChanged,                        1,         nullptr);
}  // namespace IOrvaneToolbarEventsNamespace
