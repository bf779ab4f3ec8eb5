// The runtime object's IOrvaneIntegratedConversationWindowEvents: news of
// the conversation window manager and the conversations are queued for every
// implementer; pane and pop-out window callbacks go at once to the plug-in
// that owns the pane or window (queued for every implementer when the ID is
// -1); onConversationClosed reaches every implementer inside the call. UI
// thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneintegratedconversationwindowevents.h"

// A new method needs three matching edits: the declaration here, a row in the table below and a
// definition in the .cpp that names the row's Spec type. Without the row the .cpp does not
// compile; without the definition the link fails, because the method is virtual.
class IOrvaneIntegratedConversationWindowEventsImpl : public IOrvaneIntegratedConversationWindowEvents,
                                                      public facade::FacadeMixinData {
public:
    using Interface = IOrvaneIntegratedConversationWindowEvents;
    // A reference bound to the IID object, not a second copy of the GUID, so there is one
    // definition to keep right.
    static constexpr const IID& iid = IID_IOrvaneIntegratedConversationWindowEvents;

    // Copy-constructs the FacadeMixinData base, so this part of the object has its own instance
    // and does not refer to the caller's argument afterwards.
    explicit IOrvaneIntegratedConversationWindowEventsImpl(const facade::FacadeMixinData& data)
        : facade::FacadeMixinData(data)
    {
    }

    // The .cpp definitions omit STDMETHODCALLTYPE; the compiler takes the calling convention from
    // these declarations, which must therefore agree with the interface.
    HRESULT STDMETHODCALLTYPE onConversationWindowManagerLoaded(uint32_t id, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onConversationWindowManagerUnloaded(uint32_t id) override;
    HRESULT STDMETHODCALLTYPE onConversationAdded(uint32_t id, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onConversationUpdated(uint32_t id, intptr_t value, const wchar_t* text1,
                                                    const wchar_t* text2) override;
    HRESULT STDMETHODCALLTYPE onConversationRemoved(uint32_t id, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onConversationSelected(uint32_t id, intptr_t value1, intptr_t value2,
                                                     bool selected) override;
    HRESULT STDMETHODCALLTYPE onConversationWindowActive(uint32_t id, intptr_t value, bool active) override;
    HRESULT STDMETHODCALLTYPE isContentDroppable(uint32_t paneId, uint32_t id, intptr_t value1, intptr_t value2,
                                                 intptr_t value3) override;
    HRESULT STDMETHODCALLTYPE onContentDropped(uint32_t paneId, uint32_t id, intptr_t value1, intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE onConversationClosed(uint32_t id, intptr_t value1, intptr_t value2,
                                                   intptr_t value3) override;
    HRESULT STDMETHODCALLTYPE onConversationCloseRequested(uint32_t paneId, uint32_t id, intptr_t value1,
                                                           intptr_t value2, intptr_t value3) override;
    HRESULT STDMETHODCALLTYPE onPopoutWindowClosed(uint32_t popoutWindowId, uint32_t id, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onConversationPaneAdded(uint32_t paneId, uint32_t id, intptr_t value1, intptr_t value2,
                                                      intptr_t value3, intptr_t value4) override;

    // Left pure, so the class stays abstract until a derived class names its runtime. One override
    // there serves every base that declares the same signature.
    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    // Protected, so nobody can delete the object through a pointer to this class; its lifetime
    // belongs to the derived object.
    ~IOrvaneIntegratedConversationWindowEventsImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneIntegratedConversationWindowEventsNamespace {
// The string repeats the path of the .cpp without its extension. The compiler does not compare the
// two, so a move or rename has to be carried over by hand.
OMBRIX_FACADE_INTERFACE(IOrvaneIntegratedConversationWindowEvents,
                        "ombrix-host/impl/facade/iorvaneintegratedconversationwindoweventsimpl");

//                   method                               routing  name            qualified  rules
OMBRIX_FACADE_QUEUED(onConversationWindowManagerLoaded,                            0,         nullptr);
// Queued rows leave the routing and name columns blank, since no single receiver is chosen. Their
// qualified number 0 is the zero-based position of `id`, the first argument.
OMBRIX_FACADE_QUEUED(onConversationWindowManagerUnloaded,                          0,         nullptr);
OMBRIX_FACADE_QUEUED(onConversationAdded,                                          0,         nullptr);
OMBRIX_FACADE_QUEUED(onConversationUpdated,                                        0,         nullptr);
OMBRIX_FACADE_QUEUED(onConversationRemoved,                                        0,         nullptr);
OMBRIX_FACADE_QUEUED(onConversationSelected,                                       0,         nullptr);
OMBRIX_FACADE_QUEUED(onConversationWindowActive,                                   0,         nullptr);
// Routing 0 points at paneId, so `id` moves to position 1 and the qualified column moves with it.
// In this table that column lands on `id` in every row; a reordered signature needs both numbers
// changed.
OMBRIX_FACADE_ROUTED(isContentDroppable,                  0,       paneId,         1,         nullptr);
OMBRIX_FACADE_ROUTED(onContentDropped,                    0,       paneId,         1,         nullptr);
OMBRIX_FACADE_BROADCAST(onConversationClosed,                                      0,         nullptr);
OMBRIX_FACADE_ROUTED(onConversationCloseRequested,        0,       paneId,         1,         nullptr);
// The name column has to follow the signature: the argument at position 0 is called popoutWindowId
// here, where the other routed rows have paneId.
OMBRIX_FACADE_ROUTED(onPopoutWindowClosed,                0,       popoutWindowId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(onConversationPaneAdded,             0,       paneId,         1,         nullptr);
}  // namespace IOrvaneIntegratedConversationWindowEventsNamespace
