// The feature's options tab: registered when the feature starts; what the
// user does in the options window comes back as reports.
#include "ombrix/iorvaneoptionswindow.h"
#include "ombrix/iorvaneoptionswindowtab.h"
#include "sampleplugin.h"

namespace {

class FeatureOptions final : public sample::PartOf<IOrvaneOptionsWindowTab> {
public:
    explicit FeatureOptions(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneOptionsWindowTab) {}

    // The message stands inside the test, so it appears only when the request is really made. The
    // interface is released right after the call; the part keeps no pointer to the window.
    void onStart() override
    {
        if (IOrvaneOptionsWindow* window = owner.facade<IOrvaneOptionsWindow>(IID_IOrvaneOptionsWindow)) {
            say("registers its options tab");
            window->registerTab(L"sample.feature", L"Sample feature");
            window->Release();
        }
    }

    // The answer to registerTab arrives as this separate report, so "registers" in the output
    // marks the request and "registered" its confirmation.
    HRESULT STDMETHODCALLTYPE onRegistered(const wchar_t* tab, intptr_t, intptr_t) override
    {
        // The converted string is a temporary that lives until the end of this statement, long
        // enough for the call; its c_str() must not be kept beyond it.
        say("options tab \"%s\" registered", sample::narrow(tab).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onUnRegistered(intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onCreateTabs() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onOKPressed() override
    {
        say("OK pressed: settings saved");
        return S_OK;
    }
    // The part has no fields of its own, so Apply and Cancel have nothing to store or to undo.
    HRESULT STDMETHODCALLTYPE onApplyPressed() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onCancelPressed() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onClosing() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onClosed() override
    {
        say("options window closed");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onTabSelected(const wchar_t* tab) override
    {
        say("tab \"%s\" selected", sample::narrow(tab).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onTabFocus(const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onTabEnabled(const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onTabDisabled(const wchar_t*) override { return S_OK; }
};

}  // namespace

SAMPLE_PART(FeatureOptions);
