// The feature's menu items: added as one list when the shell's file menu is
// loaded. The list and its records are shared with the shell, so they are
// freed with the list; the runtime writes the qualified command IDs into them.
#include "ombrix/iorvaneshellmenu.h"
#include "ombrix/iorvaneshellmenuevents.h"
#include "sampleplugin.h"

namespace {

// This plug-in's own record type; the shell reads only the command ID.
struct FeatureItem : ShellMenuItemRecord {
    explicit FeatureItem(uint32_t id) { commandId = id; }
};

std::shared_ptr<ShellMenuItemList> makeItems()
{
    std::shared_ptr<ShellMenuItemList> items(new ShellMenuItemList, [](ShellMenuItemList* list) {
        for (ShellMenuItemRecord* item : *list) delete static_cast<FeatureItem*>(item);
        delete list;
    });
    items->push_back(new FeatureItem(1));
    items->push_back(new FeatureItem(2));
    return items;
}

class FeatureShellMenu final : public sample::PartOf<IOrvaneShellMenuEvents> {
public:
    explicit FeatureShellMenu(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneShellMenuEvents) {}

    HRESULT STDMETHODCALLTYPE onShellMenuLoaded(uint32_t menuId, intptr_t, std::shared_ptr<void>) override
    {
        say("menu %08X is there; adding items 1 and 2", menuId);
        IOrvaneShellMenu* menu = owner.facade<IOrvaneShellMenu>(IID_IOrvaneShellMenu);
        if (!menu) return S_OK;
        std::shared_ptr<ShellMenuItemList> items = makeItems();
        menu->addUpdateMenuItems(menuId, L"File", L"sample", L"Sample", false, true, items, L"", L"", 0);
        menu->Release();
        say("its items now carry %08X and %08X", (*items)[0]->commandId, (*items)[1]->commandId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onShellMenuOpened(uint32_t, intptr_t, std::shared_ptr<void>) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onShellMenuClosed(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onShellMenuUnloaded(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onShellMenuCommandExecuted(uint32_t commandId, uint32_t menuId, std::shared_ptr<void>,
                                                         const wchar_t* text) override
    {
        say("menu command %u %s in menu %08X", commandId, sample::narrow(text).c_str(), menuId);
        return S_OK;
    }
};

}  // namespace

SAMPLE_PART(FeatureShellMenu);
