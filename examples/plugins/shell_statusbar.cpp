// The shell's status bar: it owns status bar 1, shows the panes other
// plug-ins register in it and their progress, and tells each pane's owner
// that its pane is there.
#include "ombrix/iorvanestatusbar.h"
#include "ombrix/iorvanestatusbarevents.h"
#include "sampleplugin.h"

namespace {

constexpr uint32_t kMainStatusBar = 1;

class ShellStatusbar final : public sample::PartOf<IOrvaneStatusbar> {
public:
    explicit ShellStatusbar(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneStatusbar) {}

    void onStart() override
    {
        // Queued for every plug-in that hears status-bar reports, with the
        // status bar's ID qualified by the shell's plug-in ID.
        if (IOrvaneStatusbarEvents* events = owner.facade<IOrvaneStatusbarEvents>(IID_IOrvaneStatusbarEvents)) {
            say("status bar loaded");
            events->onStatusbarLoaded(kMainStatusBar, 0);
            events->Release();
        }
    }

    HRESULT STDMETHODCALLTYPE registerStatusBarPane(uint32_t statusBarId, uint32_t paneId,
                                                    const wchar_t* buttonMetadata, bool isMasterPane, intptr_t) override
    {
        say("shows pane %08X \"%s\"%s on status bar %u", paneId, sample::narrow(buttonMetadata).c_str(),
            isMasterPane ? " (master)" : "", statusBarId);
        // The pane's ID carries its owner's plug-in ID: the report goes there.
        if (IOrvaneStatusbarEvents* events = owner.facade<IOrvaneStatusbarEvents>(IID_IOrvaneStatusbarEvents)) {
            events->OnStatusBarPaneRegistered(paneId, 0);
            events->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE removeStatusBarPane(uint32_t, uint32_t paneId) override
    {
        say("removes pane %08X", paneId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE showStatusBarProgress(uint32_t, uint32_t paneId, intptr_t value, const wchar_t* text,
                                                    bool) override
    {
        say("shows progress %d%% \"%s\" in pane %08X", static_cast<int>(value), sample::narrow(text).c_str(), paneId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE hideStatusBarProgress(uint32_t, uint32_t paneId) override
    {
        say("hides the progress in pane %08X", paneId);
        return S_OK;
    }
};

}  // namespace

SAMPLE_PART(ShellStatusbar);
