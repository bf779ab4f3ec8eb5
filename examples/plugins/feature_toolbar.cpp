// The feature's toolbar buttons: added once the shell's toolbar is there;
// their presses come back to this plug-in alone.
#include "ombrix/iorvanetoolbar.h"
#include "ombrix/iorvanetoolbarevents.h"
#include "sampleplugin.h"

namespace {

// Asks for three buttons whenever a toolbar is reported and prints the commands that come back.
// onToolbarLoaded gets the toolbar facade through the owning plug-in, makes its requests against
// the toolbar ID it was just given, and releases the facade before returning. Nothing is stored
// between calls, so a second load report makes the three requests again for the ID it carries. The
// other events are accepted with S_OK and change nothing.
class FeatureToolbar final : public sample::PartOf<IOrvaneToolbarEvents> {
public:
    explicit FeatureToolbar(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneToolbarEvents) {}

    HRESULT STDMETHODCALLTYPE onToolbarLoaded(uint32_t toolbarId, std::shared_ptr<void>, intptr_t, const wchar_t* type,
                                              intptr_t) override
    {
        say("toolbar %08X (%s) is there; adding buttons", toolbarId, sample::narrow(type).c_str());
        IOrvaneToolbar* toolbar = owner.facade<IOrvaneToolbar>(IID_IOrvaneToolbar);
        // facade returns null while the plug-in has no runtime, that is before initPlugin or after
        // destroy; there is then no reference to release.
        if (!toolbar) return S_OK;
        ToolbarButtonDescriptor look;
        look.text1 = CComBSTR(L"compose.png");
        // Shown as asked.
        say("asks for button 1 \"compose\" on the main toolbar at position 5");
        // The printed line repeats the button number and position by hand, so 1 and 5 must be
        // changed in both places.
        toolbar->addToolbarButton(toolbarId, L"main", 1, 0, L"compose", look, nullptr, 5, 0);
        // The sample rules send conversation buttons to every toolbar, first.
        say("asks for button 2 \"call\" on the conversation toolbar at position 9");
        toolbar->addToolbarButton(toolbarId, L"conversation", 2, 0, L"call", look, nullptr, 9, 0);
        // The sample rules drop the legacy print button.
        say("asks for button 3, the legacy print button, on the main toolbar at position 7");
        toolbar->addToolbarButton(toolbarId, L"main", 3, 0, L"legacy-print", look, nullptr, 7, 0);
        toolbar->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onToolbarUnloaded(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onToolbarContextChanged(uint32_t, const wchar_t*, std::shared_ptr<void>,
                                                      std::shared_ptr<void>, intptr_t) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onToolbarCommandExecuted(uint32_t commandId, uint32_t toolbarId, std::shared_ptr<void>,
                                                       GUID, const wchar_t* text, intptr_t) override
    {
        // A null text prints as "(null)". The line is formatted into a 1024-byte buffer, so a very
        // long text is cut off.
        say("command %u %s on toolbar %08X", commandId, sample::narrow(text).c_str(), toolbarId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onToolbarStatusAreaAdded(uint32_t, uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onToolbarKeyDown(uint32_t, uint32_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onToolbarButtonChanged(intptr_t, uint32_t, GUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onToolbarVisibilityChanged(intptr_t, uint32_t, bool) override { return S_OK; }
};

}  // namespace

SAMPLE_PART(FeatureToolbar);
