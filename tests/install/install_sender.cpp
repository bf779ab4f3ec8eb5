// The install test's calling plug-in, built from the installed SDK alone:
// when it starts, it registers a status-bar pane on every status bar (ID -1),
// a facade call the runtime queues for each plug-in that implements the
// status bar facade.
#include "ombrix/iorvanestatusbar.h"
#include "ombrix/sdk.h"

namespace {

class StatusBarSender final : public ombrix_sdk::ComObject<ombrix_sdk::Interface<IOrvanePlugin, IID_IOrvanePlugin>> {
public:
    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext*) override
    {
        m_runtime = runtime;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE startPlugin() override
    {
        CComPtr<IOrvaneStatusbar> statusBar;
        if (!m_runtime ||
            FAILED(m_runtime->QueryInterface(IID_IOrvaneStatusbar, reinterpret_cast<void**>(&statusBar.p))))
            return E_NOINTERFACE;
        // Pane 1 is a local ID: the runtime puts this plug-in's ID into its
        // top byte on the way.
        return statusBar->registerStatusBarPane(0xFFFFFFFFu, 1, L"installed-sdk", true, 0);
    }
    HRESULT STDMETHODCALLTYPE destroy(bool*) override
    {
        m_runtime = nullptr;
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

private:
    IOmbrix* m_runtime = nullptr;  // valid until destroy; the host holds it for us
};

const ombrix_sdk::ClassEntry kClasses[] = {
    {makeGuid("{5E91C7A3-2F04-4B8D-B6E1-93A0D47C2B15}"), &ombrix_sdk::createObject<StatusBarSender>}};

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}
