// The feature's status menu: created with the feature's own number, drawn by
// whichever plug-in draws custom menus, and its presses come back to this
// plug-in alone, with that number.
#include "ombrix/iorvanecustommenu.h"
#include "ombrix/iorvanecustommenuevents.h"
#include "ombrix/iorvaneownerdrawmenuevents.h"
#include "sampleplugin.h"

namespace {

constexpr uint32_t kStatusMenu = 7;
constexpr uint32_t kDoNotDisturb = 1;

class FeatureMenus final : public sample::PartOf<IOrvaneCustomMenuEvents> {
public:
    explicit FeatureMenus(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneCustomMenuEvents) {}

    // The menu is created first, then filled, then shown, with the same number in all three calls,
    // as that number is what ties them to one menu. Without a menu interface the part does
    // nothing.
    void onStart() override
    {
        IOrvaneCustomMenu* menu = owner.facade<IOrvaneCustomMenu>(IID_IOrvaneCustomMenu);
        if (!menu) return;
        say("creates menu %u with item %u \"Do not disturb\"", kStatusMenu, kDoNotDisturb);
        menu->CreateMenu(kStatusMenu, 0, CustomMenuRect{0, 0, 200, 100});
        menu->AddMenuItem(kStatusMenu, kDoNotDisturb, L"Do not disturb", 0, 0, 0, false);
        menu->ShowMenu(kStatusMenu);
        menu->Release();
    }

    HRESULT STDMETHODCALLTYPE onMenuItemPressed(uint32_t menuId, intptr_t item) override
    {
        // intptr_t has no fixed printf letter across platforms, so the cast makes the argument
        // match %ld.
        say("item %ld of menu %u pressed", static_cast<long>(item), menuId);
        // Every drawer has answered when the call returns.
        int32_t height = 0;
        if (auto* draw = owner.facade<IOrvaneOwnerDrawMenuEvents>(IID_IOrvaneOwnerDrawMenuEvents)) {
            // The address of the local travels as an integer, so the receiver must write an
            // int32_t, and must do so before the call returns. If nobody writes, or no interface
            // is found, height stays 0 and the next line reports 0 pixels.
            draw->OnMeasureItem(item, reinterpret_cast<intptr_t>(&height));
            draw->Release();
        }
        say("the drawer measured item %ld at %d pixels", static_cast<long>(item), height);
        if (auto* menu = owner.facade<IOrvaneCustomMenu>(IID_IOrvaneCustomMenu)) {
            // Hides the menu named in the report, not kStatusMenu, so the handler stays right if
            // the part gets a second menu.
            menu->HideMenu(menuId);
            menu->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onBnrMenuItemPressed(uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onFooterItemPressed(uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onOutsideMenuClicked(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onVolumeBarClicked(uint32_t, intptr_t) override { return S_OK; }
};

}  // namespace

SAMPLE_PART(FeatureMenus);
