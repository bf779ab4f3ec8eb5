// The shell's search area: it shows the search boxes other plug-ins ask for
// and tells a box's owner what the user picked in it.
#include <string>

#include "ombrix/iorvanesearcharea.h"
#include "ombrix/iorvanesearchareaevents.h"
#include "sampleplugin.h"

namespace {

class ShellSearch final : public sample::PartOf<IOrvaneSearchArea> {
public:
    explicit ShellSearch(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneSearchArea) {}

    HRESULT STDMETHODCALLTYPE InsertSearchBox(uint32_t searchAreaID, intptr_t, const wchar_t* searchAreaName,
                                              const wchar_t* searchBoxPromptText, intptr_t, bool,
                                              std::shared_ptr<void>, const wchar_t*, int32_t, bool) override
    {
        say("shows search box %08X \"%s\" in the %s area", searchAreaID,
            sample::narrow(searchBoxPromptText).c_str(), sample::narrow(searchAreaName).c_str());
        // The user picks a result: the box's ID carries its owner's plug-in
        // ID, so the selection goes to that plug-in alone. The shell and its
        // owner agree that the payload is the picked name.
        if (IOrvaneSearchAreaEvents* events = owner.facade<IOrvaneSearchAreaEvents>(IID_IOrvaneSearchAreaEvents)) {
            events->onSearchboxSelection(searchAreaID, std::make_shared<std::wstring>(L"Alice Example"));
            events->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveSearchBox(uint32_t searchAreaID) override
    {
        say("removes search box %08X", searchAreaID);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HideSearchOverlay(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PopulateSearchBox(uint32_t, std::shared_ptr<void>) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSearchBoxFocus(uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSearchBoxPromptText(uint32_t, const wchar_t*, std::string) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSearchOverlayOffset(uint32_t, intptr_t, intptr_t, intptr_t, intptr_t) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableSearchBox(uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddSearchOverlayButton(uint32_t, intptr_t, const wchar_t*, const wchar_t*, intptr_t,
                                                     const wchar_t*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveSearchOverlayButton(uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableCallButton() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisableCallButton() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableCallCapability() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisableCallCapability() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DoDefaultAction(uint32_t, std::shared_ptr<void>) override { return S_OK; }
};

}  // namespace

SAMPLE_PART(ShellSearch);
