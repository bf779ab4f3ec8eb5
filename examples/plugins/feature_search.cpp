// The feature's search box: asked for at start with the feature's own box
// number; what the user picks in it comes back to this plug-in alone, with
// that number.
#include <string>

#include "ombrix/iorvanesearcharea.h"
#include "ombrix/iorvanesearchareaevents.h"
#include "sampleplugin.h"

namespace {

constexpr uint32_t kContactSearch = 1;

class FeatureSearch final : public sample::PartOf<IOrvaneSearchAreaEvents> {
public:
    explicit FeatureSearch(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneSearchAreaEvents) {}

    // Asks once and keeps no pointer: the interface is released at once, and from then on the box
    // is known here by its number alone. Without a search interface no box is requested and no
    // line is printed.
    void onStart() override
    {
        IOrvaneSearchArea* search = owner.facade<IOrvaneSearchArea>(IID_IOrvaneSearchArea);
        if (!search) return;
        say("asks for search box %u", kContactSearch);
        search->InsertSearchBox(kContactSearch, 0, L"contacts", L"Search contacts", 0, false, nullptr, L"call", 0,
                                false);
        search->Release();
    }

    HRESULT STDMETHODCALLTYPE onSearchboxSelection(uint32_t searchAreaID, std::shared_ptr<void> payload) override
    {
        // The payload carries no type, and this cast is not checked: whoever reports a selection
        // must put a std::wstring in it. The raw pointer owns nothing; the payload parameter keeps
        // the text alive until the method returns.
        const auto* picked = static_cast<const std::wstring*>(payload.get());
        // An empty payload is allowed and prints as an empty pair of quotes. Otherwise the
        // narrowed text is a temporary that lasts to the end of the statement, so its pointer is
        // valid throughout the call.
        say("search box %u: \"%s\" selected", searchAreaID, picked ? sample::narrow(picked->c_str()).c_str() : "");
        return S_OK;
    }
    // The payloads of this report and of those below are never looked into, so nothing here
    // depends on what type they hold.
    HRESULT STDMETHODCALLTYPE onSearchboxAction(uint32_t, std::shared_ptr<void>) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchboxFocus(uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchboxOverlayDisplayed(uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchboxPreEscapePressed(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchboxEscapePressed(uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchboxOverlaySelection(uint32_t, std::shared_ptr<void>) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchboxPreActionEnter(uint32_t, std::shared_ptr<void>) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchBoxInserted(intptr_t, const wchar_t*, const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchBoxRemoved(intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchOverlayButtonClicked(intptr_t, intptr_t, std::shared_ptr<void>) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onSearchboxTextChanged(intptr_t, std::shared_ptr<void>) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onCallButtonClicked(intptr_t, std::shared_ptr<void>) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onCallButtonFocus(uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowLinesList() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HideLinesList() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSearchboxKeyDownAction(intptr_t, intptr_t, intptr_t) override { return S_OK; }
};

}  // namespace

// The class sits in an unnamed namespace, so no other source file can name it, and this line has
// to stay in the same file as the class.
SAMPLE_PART(FeatureSearch);
