// The runtime object's IOrvaneDiagnosticsEvents: an interface without
// methods. QueryInterface hands this mixin out for its own IID; nothing is
// ever called through it, and it reads none of its mixin data.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "ombrix/iorvanediagnosticsevents.h"

class IOrvaneDiagnosticsEventsImpl : public IOrvaneDiagnosticsEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneDiagnosticsEvents;
    static constexpr const IID& iid = IID_IOrvaneDiagnosticsEvents;

    explicit IOrvaneDiagnosticsEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneDiagnosticsEventsImpl() = default;
};
