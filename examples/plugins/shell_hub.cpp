// The shell's hub: it owns hub 1, shows the tabs other plug-ins add to it,
// and tells a tab's owner when the user selects the tab.
#include "ombrix/iorvanehub.h"
#include "ombrix/iorvanehubevents.h"
#include "sampleplugin.h"

namespace {

constexpr uint32_t kMainHub = 1;

class ShellHub final : public sample::PartOf<IOrvaneHub> {
public:
    explicit ShellHub(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneHub) {}

    void onStart() override
    {
        // Queued for every plug-in that hears hub reports, with the hub's ID
        // qualified by the shell's plug-in ID: the ID others add tabs with.
        if (IOrvaneHubEvents* events = owner.facade<IOrvaneHubEvents>(IID_IOrvaneHubEvents)) {
            say("hub %u loaded", kMainHub);
            events->onHubLoaded(kMainHub, L"main", 0);
            events->Release();
        }
    }

    HRESULT STDMETHODCALLTYPE addHubTab(uint32_t hubID, const wchar_t*, uint32_t tabItemID, const wchar_t* tabType,
                                        HubTabDescriptor descriptor, int32_t, bool) override
    {
        say("shows hub tab %08X \"%s\" (%s) on hub %u", tabItemID, sample::narrow(descriptor.string1).c_str(),
            sample::narrow(tabType).c_str(), hubID);
        // The user selects it: the tab's ID carries its owner's plug-in ID, so
        // the report goes to that plug-in alone.
        if (IOrvaneHubEvents* events = owner.facade<IOrvaneHubEvents>(IID_IOrvaneHubEvents)) {
            events->onHubTabSelected(tabItemID, kMainHub);
            events->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE removeHubTab(uint32_t, uint32_t tabItemID) override
    {
        say("removes hub tab %08X", tabItemID);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE setTabStatus(uint32_t, uint32_t, int32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE selectHubTab(uint32_t, uint32_t, bool, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setTabReady(uint32_t, uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setTabButtonCount(uint32_t, uint32_t, int32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setTabButtonInnerText(uint32_t, uint32_t, const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setTabButtonInfo(uint32_t, uint32_t, const wchar_t*, const wchar_t*, intptr_t,
                                               intptr_t) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE setTabButtonAccText(uint32_t, uint32_t, const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE registerPresenceDrawArea(uint32_t, uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE updateSystemTrayInfo(uint32_t, const wchar_t*, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setHubVisibilityState(uint32_t, int32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE addBadgeToTaskbarIcon(intptr_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE removeBadgeFromTaskbarIcon(intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE flashTaskbarIcon(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE nonInteractiveSessionStateChanged(uint32_t, const wchar_t*, bool) override
    {
        return S_OK;
    }
};

}  // namespace

SAMPLE_PART(ShellHub);
