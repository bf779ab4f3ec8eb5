// IOrvanePlugin for the test plug-ins: every slot does nothing and answers
// S_OK, so that a recorder writes only the slots it records; initPlugin keeps
// the runtime in g_runtime until destroy. IUnknown is ComObject's: a count
// that starts at 1, and QueryInterface answers IUnknown and IOrvanePlugin; a
// plug-in that answers more interfaces overrides queryOtherInterface.
#pragma once

#include <cstdint>
#include <memory>

#include "com/bstr.h"
#include "ombrix/comobject.h"
#include "ombrix/iorvaneplugin.h"

namespace test_plugin {

// The runtime this library's plug-in was given (each library has its own);
// the host keeps it valid while the plug-in lives.
inline IOmbrix* g_runtime = nullptr;

class PluginBase : public ombrix_sdk::ComObject<ombrix_sdk::Interface<IOrvanePlugin, IID_IOrvanePlugin>> {
public:
    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext*) override
    {
        g_runtime = runtime;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE startPlugin() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE destroy(bool*) override
    {
        g_runtime = nullptr;
        return S_OK;
    }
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
    ~PluginBase() override = default;
};

}  // namespace test_plugin
