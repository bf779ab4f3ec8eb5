// The shell's file menu: it owns menu 1, tells everyone at once that it is
// loaded, shows the items other plug-ins add, and reports a picked item back
// to the plug-in that added it.
#include "ombrix/iorvaneshellmenu.h"
#include "ombrix/iorvaneshellmenuevents.h"
#include "sampleplugin.h"

namespace {

constexpr uint32_t kFileMenu = 1;

class ShellShellMenu final : public sample::PartOf<IOrvaneShellMenu> {
public:
    explicit ShellShellMenu(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneShellMenu) {}

    void onStart() override
    {
        // A synchronous broadcast: every listener has added its items when
        // this call returns.
        if (IOrvaneShellMenuEvents* events = owner.facade<IOrvaneShellMenuEvents>(IID_IOrvaneShellMenuEvents)) {
            say("file menu loaded");
            events->onShellMenuLoaded(kFileMenu, 0, nullptr);
            say("file menu complete");
            events->Release();
        }
    }

    HRESULT STDMETHODCALLTYPE addUpdateMenuItem(uint32_t, const wchar_t*, uint32_t commandId, const wchar_t*,
                                                const wchar_t* itemText, bool, bool, const wchar_t*, const wchar_t*,
                                                int32_t) override
    {
        say("shows menu item %08X \"%s\"", commandId, sample::narrow(itemText).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE addUpdateMenuItems(uint32_t menuId, const wchar_t* menuName, const wchar_t*,
                                                 const wchar_t*, bool, bool, std::shared_ptr<ShellMenuItemList> items,
                                                 const wchar_t*, const wchar_t*, int32_t) override
    {
        if (!items || items->empty()) return S_OK;
        std::string ids;
        for (ShellMenuItemRecord* item : *items) {
            if (!item) continue;
            char text[16];
            std::snprintf(text, sizeof text, "%s%08X", ids.empty() ? "" : ", ", item->commandId);
            ids += text;
        }
        say("shows menu items %s in the \"%s\" menu (menu %u)", ids.c_str(), sample::narrow(menuName).c_str(), menuId);
        // The user picks the last one: the report goes to the item's owner,
        // named by the top byte of its command ID.
        IOrvaneShellMenuEvents* events = owner.facade<IOrvaneShellMenuEvents>(IID_IOrvaneShellMenuEvents);
        if (events && items->back()) {
            events->onShellMenuCommandExecuted(items->back()->commandId, kFileMenu, nullptr, L"picked");
        }
        if (events) events->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE updateMenuItem(uint32_t, uint32_t, const wchar_t*, bool, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE updateMenuItemText(uint32_t, uint32_t, const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE updateMenuItemState(uint32_t, uint32_t, bool, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE removeMenuItem(uint32_t, uint32_t commandId) override
    {
        say("removes menu item %08X", commandId);
        return S_OK;
    }
};

}  // namespace

SAMPLE_PART(ShellShellMenu);
