// The install test's calling plug-in, built from the installed SDK alone:
// when it starts, it registers a status-bar pane on every status bar (ID -1),
// a facade call the runtime queues for each plug-in that implements the
// status bar facade.
#include "installplugin.h"
#include "ombrix/iorvanestatusbar.h"

namespace {

class StatusBarSender final : public InstallPlugin<> {
public:
    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext*) override
    {
        if (!runtime) return E_POINTER;
        return runtime->QueryInterface(IID_IOrvaneStatusbar, reinterpret_cast<void**>(&m_statusBar.p));
    }
    HRESULT STDMETHODCALLTYPE startPlugin() override
    {
        if (!m_statusBar) return E_NOINTERFACE;
        // Pane 1 is a local ID: the runtime puts this plug-in's ID into its
        // top byte on the way. The call is in tail position on purpose: built
        // without -fno-optimize-sibling-calls, it becomes a jump, the runtime
        // cannot tell that this plug-in called, and the pane keeps its 0.
        return m_statusBar->registerStatusBarPane(0xFFFFFFFFu, 1, L"installed-sdk", true, 0);
    }
    HRESULT STDMETHODCALLTYPE destroy(bool*) override
    {
        m_statusBar.Release();
        return S_OK;
    }

private:
    CComPtr<IOrvaneStatusbar> m_statusBar;  // the runtime's, until destroy
};

const ombrix_sdk::ClassEntry kClasses[] = {
    {makeGuid("{5E91C7A3-2F04-4B8D-B6E1-93A0D47C2B15}"), &ombrix_sdk::createObject<StatusBarSender>}};

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}
