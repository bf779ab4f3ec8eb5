// The feature's hub tab: added once the shell's hub is there; the shell's
// report that the user selected the tab comes back to this plug-in alone,
// with the tab's own number.
#include "ombrix/iorvanehub.h"
#include "ombrix/iorvanehubevents.h"
#include "ombrix/orvaneselectioncontext.h"
#include "sampleplugin.h"

namespace {

constexpr uint32_t kContactsTab = 1;

class FeatureHub final : public sample::PartOf<IOrvaneHubEvents> {
public:
    explicit FeatureHub(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneHubEvents) {}

    HRESULT STDMETHODCALLTYPE onHubLoaded(uint32_t hubID, const wchar_t* text, intptr_t) override
    {
        // Eight hex digits keep the owner's plug-in ID readable in the top byte: 02000001 is
        // object 1 of plug-in 2.
        say("hub %08X (%s) is there; adding a tab", hubID, sample::narrow(text).c_str());
        // The tab is added here and not at start because the call needs the ID of a hub that
        // exists. Each report adds a tab, so a second hub would get its own under the same number.
        // Without a hub interface nothing is added and the report still succeeds.
        if (IOrvaneHub* hub = owner.facade<IOrvaneHub>(IID_IOrvaneHub)) {
            HubTabDescriptor tab;
            tab.string1 = CComBSTR(L"Contacts");
            tab.string2 = CComBSTR(L"contacts.png");
            hub->addHubTab(hubID, L"main", kContactsTab, L"contacts", tab, 0, false);
            hub->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onHubUnloaded(uint32_t) override { return S_OK; }
    // The part has one tab and only logs the number. With a second tab, this is where tabItemID
    // would have to be compared with the constants to tell them apart.
    HRESULT STDMETHODCALLTYPE onHubTabSelected(uint32_t tabItemID, uint32_t hubID) override
    {
        say("tab %u selected on hub %08X", tabItemID, hubID);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onHubTabDeselected(uint32_t, uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onTabAreaRegistered(uint32_t, uint32_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onSelectionContextRequested(uint32_t, uint32_t,
                                                          std::shared_ptr<OrvaneSelectionContextStruct>) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onRegisteredPresenceDrawArea(uint32_t, uint32_t, intptr_t) override { return S_OK; }
};

}  // namespace

SAMPLE_PART(FeatureHub);
