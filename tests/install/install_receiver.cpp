// The install test's receiving plug-in, built from the installed SDK alone:
// it implements the status bar facade and appends one line per
// registerStatusBarPane call it receives to the file INSTALL_TEST_RECORD
// names, so that the test sees which call reached it and with what.
#include <cstdio>
#include <cstdlib>

#include "installplugin.h"
#include "ombrix/iorvanestatusbar.h"

namespace {

class StatusBarReceiver final : public InstallPlugin<ombrix_sdk::Interface<IOrvaneStatusbar, IID_IOrvaneStatusbar>> {
public:
    // IOrvaneStatusbar
    HRESULT STDMETHODCALLTYPE registerStatusBarPane(uint32_t statusBarId, uint32_t paneId, const wchar_t* metadata,
                                                    bool isMasterPane, intptr_t) override
    {
        const char* path = std::getenv("INSTALL_TEST_RECORD");
        if (std::FILE* out = path ? std::fopen(path, "a") : nullptr) {
            std::fprintf(out, "registerStatusBarPane statusBar=%08x pane=%08x metadata=%ls master=%d\n", statusBarId,
                         paneId, metadata ? metadata : L"(null)", isMasterPane ? 1 : 0);
            std::fclose(out);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE removeStatusBarPane(uint32_t, uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE showStatusBarProgress(uint32_t, uint32_t, intptr_t, const wchar_t*, bool) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE hideStatusBarProgress(uint32_t, uint32_t) override { return S_OK; }
};

const ombrix_sdk::ClassEntry kClasses[] = {
    {makeGuid("{0D6B2F4A-8C31-4E7D-9A25-61F3B0C8E472}"), &ombrix_sdk::createObject<StatusBarReceiver>}};

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}
