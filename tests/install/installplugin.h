// The install test's plug-ins, built from the installed SDK alone: a plug-in
// object whose IOrvanePlugin methods all agree and do nothing, for each plug-in
// to override what it needs. `Extra` are further interfaces it implements
// (ombrix_sdk::Interface entries).
#pragma once

#include "ombrix/sdk.h"

template <class... Extra>
class InstallPlugin : public ombrix_sdk::ComObject<ombrix_sdk::Interface<IOrvanePlugin, IID_IOrvanePlugin>, Extra...> {
public:
    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix*, IOrvaneContext*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE startPlugin() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE destroy(bool*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE loggedOut() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE loggedIn() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE canShutdown(bool*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onBroadcast(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onDelegateLocal(BSTR, int32_t, int32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct>, BSTR, bool*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onAppStateChanged(int32_t) override { return S_OK; }

protected:
    ~InstallPlugin() override = default;
};
