// The shell's custom menus: it draws the menus other plug-ins create, reports
// a press back to the menu's owner, and answers the measure question of
// owner-drawn menus.
#include <map>

#include "ombrix/iorvanecustommenu.h"
#include "ombrix/iorvanecustommenuevents.h"
#include "ombrix/iorvaneownerdrawmenuevents.h"
#include "sampleplugin.h"

namespace {

constexpr int32_t kItemHeight = 24;

class ShellMenus final : public sample::PartOf<IOrvaneCustomMenu> {
public:
    explicit ShellMenus(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneCustomMenu) {}

    // Menu IDs arrive with the owner's plug-in ID in their top byte; handed
    // back unchanged, they bring a report to that owner.
    HRESULT STDMETHODCALLTYPE CreateMenu(uint32_t menuId, intptr_t, CustomMenuRect) override
    {
        say("draws menu %08X", menuId);
        m_firstItem[menuId] = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DestroyMenu(uint32_t menuId) override
    {
        m_firstItem.erase(menuId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddBnrMenu(uint32_t, bool, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddMenuFooter(uint32_t, const wchar_t*, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddMenuFooterVideo(uint32_t, const wchar_t*, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowMenu(uint32_t menuId) override
    {
        auto menu = m_firstItem.find(menuId);
        if (menu == m_firstItem.end() || menu->second == 0) return S_OK;
        uint32_t item = menu->second;
        say("shows menu %08X; the user presses item %u", menuId, item);
        if (IOrvaneCustomMenuEvents* events = owner.facade<IOrvaneCustomMenuEvents>(IID_IOrvaneCustomMenuEvents)) {
            events->onMenuItemPressed(menuId, item);
            events->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HideMenu(uint32_t menuId) override
    {
        say("hides menu %08X", menuId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddMenuItem(uint32_t menuId, uint32_t itemId, const wchar_t* text, intptr_t, intptr_t,
                                          intptr_t, bool) override
    {
        say("adds item %u \"%s\" to menu %08X", itemId, sample::narrow(text).c_str(), menuId);
        auto menu = m_firstItem.find(menuId);
        if (menu != m_firstItem.end() && menu->second == 0) menu->second = itemId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveMenuItem(uint32_t, uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateParentPosition(uint32_t, CustomMenuRect) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateMenuItem(uint32_t, uint32_t, const wchar_t*, intptr_t, intptr_t, intptr_t,
                                             bool) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMenuItemChecked(uint32_t, uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowMenuItem(uint32_t, uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HideMenuItem(uint32_t, uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SendMenuKeyboardEvent(uint32_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetVolumePos(uint32_t, int32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableVolume(uint32_t, bool) override { return S_OK; }

private:
    std::map<uint32_t, uint32_t> m_firstItem;  // the item a press picks, per menu
};

// The measure question comes with the address of the answer in its second
// word; the caller reads it when the call returns.
class ShellOwnerDraw final : public sample::PartOf<IOrvaneOwnerDrawMenuEvents> {
public:
    explicit ShellOwnerDraw(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneOwnerDrawMenuEvents) {}

    HRESULT STDMETHODCALLTYPE OnMeasureItem(intptr_t item, intptr_t height) override
    {
        if (!height) return S_OK;
        say("measures item %ld of an owner-drawn menu: %d pixels", static_cast<long>(item), kItemHeight);
        *reinterpret_cast<int32_t*>(height) = kItemHeight;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDrawItem(intptr_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnMenuChar(intptr_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
};

}  // namespace

SAMPLE_PART(ShellMenus);
SAMPLE_PART(ShellOwnerDraw);
