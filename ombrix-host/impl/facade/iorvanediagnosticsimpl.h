// The runtime object's IOrvaneDiagnostics: every call is queued for every
// implementer, its ID qualified with the caller's plug-in ID. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanediagnostics.h"

class IOrvaneDiagnosticsImpl : public IOrvaneDiagnostics, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneDiagnostics;
    static constexpr const IID& iid = IID_IOrvaneDiagnostics;

    explicit IOrvaneDiagnosticsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE addUpdateServerHealth(uint32_t serverHealthID, const wchar_t* text, const wchar_t* text2,
                                                    const wchar_t* text3, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE removeServerHealth(uint32_t serverHealthID) override;
    HRESULT STDMETHODCALLTYPE InsertHubStatusbar(uint32_t hubStatusbarID, intptr_t value, const wchar_t* text) override;
    HRESULT STDMETHODCALLTYPE RemoveHubStatusbar(uint32_t hubStatusbarID) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneDiagnosticsImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneDiagnosticsNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneDiagnostics, "ombrix-host/impl/facade/iorvanediagnosticsimpl");

//                   method                  qualified  rules
OMBRIX_FACADE_QUEUED(addUpdateServerHealth,  0,         nullptr);
OMBRIX_FACADE_QUEUED(removeServerHealth,     0,         nullptr);
OMBRIX_FACADE_QUEUED(InsertHubStatusbar,     0,         nullptr);
OMBRIX_FACADE_QUEUED(RemoveHubStatusbar,     0,         nullptr);
}  // namespace IOrvaneDiagnosticsNamespace
