// IOrvaneCustomMenuEvents: what the user does in a custom menu, reported by
// the plug-in that draws it, back to the menu's owner.
//
// `menuId` is the qualified ID the drawer received through IOrvaneCustomMenu.
// The runtime object calls the plug-in named by its top byte at once, with
// `menuId` reduced to the owner's own number (its low 24 bits); the owner's
// method has returned when the call returns, ahead of every queued call that
// has not run yet. Whoever calls does not matter, and the owner is reached
// whether or not its manifest lists this interface. A `menuId` of -1 queues
// the call instead for every plug-in whose manifest lists this interface,
// which receive -1 after the caller has returned. The runtime never reads the
// word (pointer-sized) or the flag. Every method returns S_OK. Call only on the UI thread:
// any other thread gets a std::runtime_error.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneCustomMenuEvents = makeGuid("{148A94D1-2E14-818A-DE64-E5938D94B95A}");

struct IOrvaneCustomMenuEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onMenuItemPressed(uint32_t menuId, intptr_t value) = 0;   // 3
    virtual HRESULT STDMETHODCALLTYPE onBnrMenuItemPressed(uint32_t menuId, bool flag) = 0;     // 4
    virtual HRESULT STDMETHODCALLTYPE onFooterItemPressed(uint32_t menuId, intptr_t value) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE onOutsideMenuClicked(uint32_t menuId) = 0;                // 6
    virtual HRESULT STDMETHODCALLTYPE onVolumeBarClicked(uint32_t menuId, intptr_t value) = 0;  // 7

protected:
    ~IOrvaneCustomMenuEvents() = default;
};
