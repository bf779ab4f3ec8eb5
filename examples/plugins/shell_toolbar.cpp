// The shell's toolbar: it owns toolbar 1, shows what other plug-ins put on
// it, and reports presses back to the buttons' owners.
#include "ombrix/iorvanetoolbar.h"
#include "ombrix/iorvanetoolbarevents.h"
#include "sampleplugin.h"

namespace {

// Answers toolbar requests by printing what a real toolbar would show, and keeps no record of
// buttons, so updates and removals are reported for whatever command ID arrives. Reports go the
// other way, through an events facade fetched from the owner for one call and released straight
// after it. Starting announces the toolbar, and adding a button immediately raises a press for it.
// Every interface method returns S_OK.
constexpr uint32_t kMainToolbar = 1;

class ShellToolbar final : public sample::PartOf<IOrvaneToolbar> {
public:
    explicit ShellToolbar(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneToolbar) {}

    // When no events facade is available, the announcement and its output line are both skipped.
    void onStart() override
    {
        // Tell everyone that the main toolbar is there; its ID carries the
        // shell's plug-in ID once the runtime has qualified it.
        if (IOrvaneToolbarEvents* events = owner.facade<IOrvaneToolbarEvents>(IID_IOrvaneToolbarEvents)) {
            say("main toolbar loaded");
            events->onToolbarLoaded(kMainToolbar, nullptr, 0, L"main", 0);
            events->Release();
        }
    }

    HRESULT STDMETHODCALLTYPE addToolbarButton(uint32_t toolbarId, const wchar_t* toolbarType, uint32_t commandId,
                                               intptr_t, const wchar_t* commandMetadata, ToolbarButtonDescriptor,
                                               std::shared_ptr<void>, int32_t preferredPosition, int32_t) override
    {
        // An ID of 0xFFFFFFFF prints as "-1: every toolbar", while 1 prints as "1". The temporary
        // strings behind the c_str() pointers live until the whole statement ends, so they outlast
        // the call.
        say("shows button %08X \"%s\" on the %s toolbar (toolbar %s, position %d)", commandId,
            sample::narrow(commandMetadata).c_str(), sample::narrow(toolbarType).c_str(),
            toolbarId == 0xFFFFFFFFu ? "-1: every toolbar" : std::to_string(toolbarId).c_str(), preferredPosition);
        // The user presses it: the press goes back to the button's owner.
        if (IOrvaneToolbarEvents* events = owner.facade<IOrvaneToolbarEvents>(IID_IOrvaneToolbarEvents)) {
            // The command ID is passed on unchanged, but the toolbar reported is always
            // kMainToolbar, even when the button was added for every toolbar. The report is made
            // before this method returns to its caller.
            events->onToolbarCommandExecuted(commandId, kMainToolbar, nullptr, GUID_NULL, L"pressed", 0);
            events->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButton(uint32_t, uint32_t commandId, const wchar_t* tooltipText, int32_t,
                                                  intptr_t, bool isChecked, bool, const wchar_t*, intptr_t,
                                                  std::shared_ptr<void>) override
    {
        // The ID is padded to eight hex digits: 0x2A with isChecked set prints "0000002A" and ends
        // in ", checked".
        say("updates button %08X: \"%s\"%s", commandId, sample::narrow(tooltipText).c_str(), isChecked ? ", checked" : "");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonTextFields(uint32_t, uint32_t, const wchar_t*, const wchar_t*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonImage(uint32_t, uint32_t, intptr_t, intptr_t, intptr_t, intptr_t) override
    {
        return S_OK;
    }
    // Accepted with no output and nothing remembered.
    HRESULT STDMETHODCALLTYPE updateToolbarButtonState(uint32_t, uint32_t, bool, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE removeToolbarButton(uint32_t, uint32_t commandId) override
    {
        say("removes button %08X", commandId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE setToolbarButtonFocus(uint32_t, uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setToolbarButtonPriority(uint32_t, uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE addToolbarStatusArea(uint32_t, const wchar_t*, uint32_t, const wchar_t*, intptr_t) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE removeToolbarStatusArea(uint32_t, uint32_t) override { return S_OK; }
};

}  // namespace

SAMPLE_PART(ShellToolbar);
