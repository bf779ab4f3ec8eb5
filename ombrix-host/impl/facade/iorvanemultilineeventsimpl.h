// The runtime object's IOrvaneMultilineEvents: each notice is queued for
// every implementer, in call order, never merged. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanemultilineevents.h"

// One interface's share of the runtime object. The class stays abstract until a derived class
// supplies getRuntime, and its method bodies only pick a row of the table below.
class IOrvaneMultilineEventsImpl : public IOrvaneMultilineEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneMultilineEvents;
    // A reference to the interface's IID, not a copy. It must name the same interface as the
    // Interface alias, since code that is generic over these classes can read both.
    static constexpr const IID& iid = IID_IOrvaneMultilineEvents;

    // Copies data into this class's own FacadeMixinData base. The inheritance is not virtual, so
    // an object built from several such classes holds one copy for each.
    explicit IOrvaneMultilineEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onMultilineEnabled() override;
    HRESULT STDMETHODCALLTYPE onMultilineDisabled() override;
    HRESULT STDMETHODCALLTYPE onPreferredLineUpdated() override;
    HRESULT STDMETHODCALLTYPE onMultilineAvailable() override;
    HRESULT STDMETHODCALLTYPE onMultilineUnavailable() override;
    HRESULT STDMETHODCALLTYPE onMultilineDisconnected() override;
    HRESULT STDMETHODCALLTYPE onSinglelineEnabled() override;
    HRESULT STDMETHODCALLTYPE onSinglelineDisabled() override;
    HRESULT STDMETHODCALLTYPE onSinglelineAvailable() override;
    HRESULT STDMETHODCALLTYPE onSinglelineUnavailable() override;
    HRESULT STDMETHODCALLTYPE onSinglelineDisconnected() override;

    // A single override in the derived object serves each base that declares this same signature.
    // It must not be called from this class's constructor, where the derived override is not yet
    // in place.
    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    // Protected, so outside code cannot delete the runtime object through a pointer to this class.
    ~IOrvaneMultilineEventsImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneMultilineEventsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneMultilineEvents, "ombrix-host/impl/facade/iorvanemultilineeventsimpl");

//                   method                    qualified  rules
OMBRIX_FACADE_QUEUED(onMultilineEnabled,       -1,        nullptr);
// In these rows -1 means that no argument is qualified, as the methods take none, and nullptr
// means that no UI rules apply.
OMBRIX_FACADE_QUEUED(onMultilineDisabled,      -1,        nullptr);
OMBRIX_FACADE_QUEUED(onPreferredLineUpdated,   -1,        nullptr);
OMBRIX_FACADE_QUEUED(onMultilineAvailable,     -1,        nullptr);
OMBRIX_FACADE_QUEUED(onMultilineUnavailable,   -1,        nullptr);
OMBRIX_FACADE_QUEUED(onMultilineDisconnected,  -1,        nullptr);
OMBRIX_FACADE_QUEUED(onSinglelineEnabled,      -1,        nullptr);
OMBRIX_FACADE_QUEUED(onSinglelineDisabled,     -1,        nullptr);
OMBRIX_FACADE_QUEUED(onSinglelineAvailable,    -1,        nullptr);
OMBRIX_FACADE_QUEUED(onSinglelineUnavailable,  -1,        nullptr);
OMBRIX_FACADE_QUEUED(onSinglelineDisconnected, -1,        nullptr);
}  // namespace IOrvaneMultilineEventsNamespace
