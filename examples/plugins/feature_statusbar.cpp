// The feature's status-bar pane: registered once the shell's status bar is
// there; the shell's report that the pane is shown comes back to this plug-in
// alone, and then it shows its progress there.
#include "ombrix/iorvanestatusbar.h"
#include "ombrix/iorvanestatusbarevents.h"
#include "sampleplugin.h"

namespace {

constexpr uint32_t kPresencePane = 1;

class FeatureStatusbar final : public sample::PartOf<IOrvaneStatusbarEvents> {
public:
    explicit FeatureStatusbar(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneStatusbarEvents) {}

    HRESULT STDMETHODCALLTYPE onStatusbarLoaded(uint32_t statusBarId, intptr_t) override
    {
        say("status bar %08X is there; registering a pane", statusBarId);
        m_statusBarId = statusBarId;
        if (IOrvaneStatusbar* bar = owner.facade<IOrvaneStatusbar>(IID_IOrvaneStatusbar)) {
            bar->registerStatusBarPane(statusBarId, kPresencePane, L"presence", true, 0);
            bar->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onStatusbarUnloaded(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStatusBarPaneRegistered(uint32_t paneId, intptr_t) override
    {
        say("pane %u is shown; showing progress", paneId);
        if (IOrvaneStatusbar* bar = owner.facade<IOrvaneStatusbar>(IID_IOrvaneStatusbar)) {
            bar->showStatusBarProgress(m_statusBarId, paneId, 40, L"signing in", true);
            bar->Release();
        }
        return S_OK;
    }

private:
    uint32_t m_statusBarId = 0;
};

}  // namespace

SAMPLE_PART(FeatureStatusbar);
