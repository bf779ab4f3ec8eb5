// IOrvaneStatusbarEvents: what happens on the main window's status bar.
//
// onStatusbarLoaded and onStatusbarUnloaded are queued for every plug-in that
// implements this interface (the caller included); the caller's call returns
// before any of them sees it, and a status-bar ID below 0x1000000 gets the
// caller's plug-in ID in its top byte. OnStatusBarPaneRegistered goes at once
// to the plug-in that owns the pane, named by the top byte of `paneId` (pane
// IDs are qualified when IOrvaneStatusbar::registerStatusBarPane registers
// them), with `paneId` reduced to its low 24 bits; a `paneId` of -1 queues it
// for every implementer. It qualifies nothing. Every method returns S_OK.
// Call only on the UI thread: any other thread gets a std::runtime_error.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneStatusbarEvents = makeGuid("{4AC75523-4C3F-4E3C-BA0A-25DB955042E7}");

struct IOrvaneStatusbarEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onStatusbarLoaded(uint32_t statusBarId, intptr_t value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE onStatusbarUnloaded(uint32_t statusBarId) = 0;               // 4
    // Spelled with a capital O and B, unlike the two above.
    virtual HRESULT STDMETHODCALLTYPE OnStatusBarPaneRegistered(uint32_t paneId, intptr_t value) = 0;  // 5

protected:
    ~IOrvaneStatusbarEvents() = default;
};
