// The shell's options window: it shows the tabs other plug-ins register, and
// reports what the user does there to every plug-in that listens.
#include "ombrix/iorvaneoptionswindow.h"
#include "ombrix/iorvaneoptionswindowtab.h"
#include "sampleplugin.h"

namespace {

class ShellOptions final : public sample::PartOf<IOrvaneOptionsWindow> {
public:
    explicit ShellOptions(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneOptionsWindow) {}

    HRESULT STDMETHODCALLTYPE registerTab(const wchar_t* id, const wchar_t* name) override
    {
        say("adds options tab \"%s\" (%s)", sample::narrow(name).c_str(), sample::narrow(id).c_str());
        IOrvaneOptionsWindowTab* tabs = owner.facade<IOrvaneOptionsWindowTab>(IID_IOrvaneOptionsWindowTab);
        if (!tabs) return S_OK;
        tabs->onRegistered(id, 0, 0);
        // The user opens the options at the new tab, presses OK, and the
        // window closes: queued reports, heard in this order.
        say("the user opens the options at \"%s\" and presses OK", sample::narrow(id).c_str());
        tabs->onTabSelected(id);
        tabs->onOKPressed();
        tabs->onClosed();
        tabs->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE unRegisterTab(intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setOKEnabled(intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE tabModified(const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE tabUnModified(const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE tabEnabled(const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE tabDisabled(const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE openWindowAtTab(const wchar_t*) override { return S_OK; }
};

}  // namespace

SAMPLE_PART(ShellOptions);
