// IOrvanePlugin for the test plug-ins: every slot does nothing and answers
// S_OK, so that a recorder writes only the slots it records. It holds no
// reference count; the class that derives from it brings IUnknown.
#pragma once

#include <cstdint>
#include <memory>

#include "com/bstr.h"
#include "ombrix/iorvaneplugin.h"

namespace test_plugin {

class PluginBase : public IOrvanePlugin {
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
    ~PluginBase() = default;
};

}  // namespace test_plugin
