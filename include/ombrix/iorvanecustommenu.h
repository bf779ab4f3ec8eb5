// IOrvaneCustomMenu: a plug-in has a custom menu built, filled, shown,
// hidden and destroyed by the plug-ins that draw such menus.
//
// The caller owns the menu and names it with its own number below 0x1000000
// (`menuId`); the runtime object gives that number the caller's plug-in ID in
// its top byte and hands the call on to every plug-in that implements this
// interface (the drawers), the caller included. A `menuId` of 0x1000000 or
// more, -1 included, passes unchanged and has no special meaning here. The
// drawer reports what the user does with that qualified ID through
// IOrvaneCustomMenuEvents, which brings it back to the owner.
//
// Every call except RemoveMenuItem is queued: it returns before any drawer sees
// it, and the drawers see the queued calls in the order they were made.
// RemoveMenuItem reaches every drawer during the call, ahead of queued calls
// that have not run yet. The runtime keeps no record of menus or items and
// reads no argument but `menuId`: words (pointer-sized where they carry no item
// number or position) are passed on bit for bit, texts copied (a null text
// stays null; the copy lives as long as the queued call, so a drawer that keeps
// a text copies it), flags and the position block copied. Every method returns
// S_OK. Call only on the UI thread: any other thread gets a std::runtime_error.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneCustomMenu = makeGuid("{9D41D349-4217-ABE2-F639-3C1B2315A27D}");

// The 16-byte position block of CreateMenu and UpdateParentPosition, passed
// by value. What the four words mean is agreed between owners and drawers.
struct CustomMenuRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
static_assert(sizeof(CustomMenuRect) == 16, "the position block is 16 bytes");

struct IOrvaneCustomMenu : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateMenu(uint32_t menuId, intptr_t value, CustomMenuRect position) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE DestroyMenu(uint32_t menuId) = 0;                                        // 4
    virtual HRESULT STDMETHODCALLTYPE AddBnrMenu(uint32_t menuId, bool flag1, bool flag2) = 0;                 // 5
    virtual HRESULT STDMETHODCALLTYPE AddMenuFooter(uint32_t menuId, const wchar_t* text, intptr_t value) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE AddMenuFooterVideo(uint32_t menuId, const wchar_t* text,
                                                         intptr_t value) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE ShowMenu(uint32_t menuId) = 0;            // 8
    virtual HRESULT STDMETHODCALLTYPE HideMenu(uint32_t menuId) = 0;            // 9
    virtual HRESULT STDMETHODCALLTYPE AddMenuItem(uint32_t menuId, uint32_t itemId, const wchar_t* text,
                                                  intptr_t value1, intptr_t value2, intptr_t value3,
                                                  bool flag) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE RemoveMenuItem(uint32_t menuId, uint32_t itemId) = 0;  // 11
    virtual HRESULT STDMETHODCALLTYPE UpdateParentPosition(uint32_t menuId, CustomMenuRect position) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE UpdateMenuItem(uint32_t menuId, uint32_t itemId, const wchar_t* text,
                                                     intptr_t value1, intptr_t value2, intptr_t value3,
                                                     bool flag) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE SetMenuItemChecked(uint32_t menuId, uint32_t itemId, bool checked) = 0;  // 14
    virtual HRESULT STDMETHODCALLTYPE ShowMenuItem(uint32_t menuId, uint32_t itemId) = 0;                      // 15
    virtual HRESULT STDMETHODCALLTYPE HideMenuItem(uint32_t menuId, uint32_t itemId) = 0;                      // 16
    virtual HRESULT STDMETHODCALLTYPE SendMenuKeyboardEvent(uint32_t menuId, intptr_t value1, intptr_t value2,
                                                            intptr_t value3) = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE SetVolumePos(uint32_t menuId, int32_t position) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE EnableVolume(uint32_t menuId, bool enable) = 0;       // 19

protected:
    ~IOrvaneCustomMenu() = default;
};
