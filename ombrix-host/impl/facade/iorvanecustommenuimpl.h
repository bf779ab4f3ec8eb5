// The runtime object's IOrvaneCustomMenu: the menu ID gets the owner's
// plug-in ID in its top byte, and the call is queued for every drawer;
// RemoveMenuItem reaches every drawer inside the call instead. UI thread
// only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanecustommenu.h"

// A forwarding layer between the interface and the engine. The class stays abstract through
// getRuntime, so it exists only as a base of a complete runtime object. A new method needs
// matching parts in step: the declaration here, the forwarding body and the line in the table
// below.
class IOrvaneCustomMenuImpl : public IOrvaneCustomMenu, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneCustomMenu;
    static constexpr const IID& iid = IID_IOrvaneCustomMenu;

    // Copies the facade data into this mixin's own base. That base is not virtual, so an object
    // built from several such mixins holds one copy for each of them.
    explicit IOrvaneCustomMenuImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE CreateMenu(uint32_t menuId, intptr_t value, CustomMenuRect position) override;
    HRESULT STDMETHODCALLTYPE DestroyMenu(uint32_t menuId) override;
    HRESULT STDMETHODCALLTYPE AddBnrMenu(uint32_t menuId, bool flag1, bool flag2) override;
    HRESULT STDMETHODCALLTYPE AddMenuFooter(uint32_t menuId, const wchar_t* text, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE AddMenuFooterVideo(uint32_t menuId, const wchar_t* text, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE ShowMenu(uint32_t menuId) override;
    HRESULT STDMETHODCALLTYPE HideMenu(uint32_t menuId) override;
    HRESULT STDMETHODCALLTYPE AddMenuItem(uint32_t menuId, uint32_t itemId, const wchar_t* text, intptr_t value1,
                                          intptr_t value2, intptr_t value3, bool flag) override;
    HRESULT STDMETHODCALLTYPE RemoveMenuItem(uint32_t menuId, uint32_t itemId) override;
    HRESULT STDMETHODCALLTYPE UpdateParentPosition(uint32_t menuId, CustomMenuRect position) override;
    HRESULT STDMETHODCALLTYPE UpdateMenuItem(uint32_t menuId, uint32_t itemId, const wchar_t* text, intptr_t value1,
                                             intptr_t value2, intptr_t value3, bool flag) override;
    HRESULT STDMETHODCALLTYPE SetMenuItemChecked(uint32_t menuId, uint32_t itemId, bool checked) override;
    HRESULT STDMETHODCALLTYPE ShowMenuItem(uint32_t menuId, uint32_t itemId) override;
    HRESULT STDMETHODCALLTYPE HideMenuItem(uint32_t menuId, uint32_t itemId) override;
    HRESULT STDMETHODCALLTYPE SendMenuKeyboardEvent(uint32_t menuId, intptr_t value1, intptr_t value2,
                                                    intptr_t value3) override;
    HRESULT STDMETHODCALLTYPE SetVolumePos(uint32_t menuId, int32_t position) override;
    HRESULT STDMETHODCALLTYPE EnableVolume(uint32_t menuId, bool enable) override;

    // Pure, so the complete object must supply it. One override there serves all the mixins that
    // declare this same signature.
    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    // Protected, so outside code cannot delete the object through a pointer to this mixin; its
    // lifetime is left to the derived class.
    ~IOrvaneCustomMenuImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneCustomMenuNamespace {
OMBRIX_FACADE_INTERFACE(IOrvaneCustomMenu, "ombrix-host/impl/facade/iorvanecustommenuimpl");

//                   method                 qualified  rules
OMBRIX_FACADE_QUEUED(CreateMenu,            0,         nullptr);
// The qualified column is an argument position, here 0 for menuId. For example, menu 7 from
// plug-in 5 reaches the drawers as 0x05000007, which leaves the lower 24 bits for the caller's own
// number.
OMBRIX_FACADE_QUEUED(DestroyMenu,           0,         nullptr);
OMBRIX_FACADE_QUEUED(AddBnrMenu,            0,         nullptr);
OMBRIX_FACADE_QUEUED(AddMenuFooter,         0,         nullptr);
OMBRIX_FACADE_QUEUED(AddMenuFooterVideo,    0,         nullptr);
OMBRIX_FACADE_QUEUED(ShowMenu,              0,         nullptr);
OMBRIX_FACADE_QUEUED(HideMenu,              0,         nullptr);
// itemId is argument 1 and is not qualified, so the drawers see the caller's item number
// unchanged.
OMBRIX_FACADE_QUEUED(AddMenuItem,           0,         nullptr);
// Changing this to QUEUED would let RemoveMenuItem return before the drawers have run.
OMBRIX_FACADE_BROADCAST(RemoveMenuItem,     0,         nullptr);
OMBRIX_FACADE_QUEUED(UpdateParentPosition,  0,         nullptr);
OMBRIX_FACADE_QUEUED(UpdateMenuItem,        0,         nullptr);
OMBRIX_FACADE_QUEUED(SetMenuItemChecked,    0,         nullptr);
OMBRIX_FACADE_QUEUED(ShowMenuItem,          0,         nullptr);
OMBRIX_FACADE_QUEUED(HideMenuItem,          0,         nullptr);
OMBRIX_FACADE_QUEUED(SendMenuKeyboardEvent, 0,         nullptr);
OMBRIX_FACADE_QUEUED(SetVolumePos,          0,         nullptr);
// The rules column is nullptr down the whole table, so no menu command has a rule table attached.
OMBRIX_FACADE_QUEUED(EnableVolume,          0,         nullptr);
}  // namespace IOrvaneCustomMenuNamespace
