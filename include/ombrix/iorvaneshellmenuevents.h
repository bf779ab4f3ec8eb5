// IOrvaneShellMenuEvents: what happens to the shell menus.
//
// Three ways, by method:
//   - onShellMenuLoaded, onShellMenuOpened and onShellMenuClosed reach every
//     plug-in that implements this interface (the caller included) at once,
//     inside the caller's call: when the call returns, every implementer has
//     returned, and an implementer may call the runtime again meanwhile;
//   - onShellMenuUnloaded is queued for every implementer; the call returns
//     before any of them sees it;
//   - onShellMenuCommandExecuted goes at once to the plug-in that owns the
//     command, named by the top byte of `commandId` (command IDs are
//     qualified when IOrvaneShellMenu adds the items), with `commandId`
//     reduced to its low 24 bits; a `commandId` of -1 queues it for every
//     implementer.
// The menu ID (the second argument of onShellMenuCommandExecuted, the first of
// the others) gets the caller's plug-in ID in its top byte when it is below
// 0x1000000. Every receiver gets a shared pointer of its own to the same
// target, which the host never reads. Every method returns S_OK. Call only on
// the UI thread: any other thread gets a std::runtime_error.
#pragma once

#include <cstdint>
#include <memory>

#include "com/com.h"

constexpr IID IID_IOrvaneShellMenuEvents = makeGuid("{309D16E0-4D98-4281-AE68-A46A4E57C80A}");

struct IOrvaneShellMenuEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onShellMenuLoaded(uint32_t menuId, intptr_t value,
                                                        std::shared_ptr<void> data) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE onShellMenuOpened(uint32_t menuId, intptr_t value,
                                                        std::shared_ptr<void> data) = 0;    // 4
    virtual HRESULT STDMETHODCALLTYPE onShellMenuClosed(uint32_t menuId) = 0;              // 5
    virtual HRESULT STDMETHODCALLTYPE onShellMenuUnloaded(uint32_t menuId) = 0;            // 6
    virtual HRESULT STDMETHODCALLTYPE onShellMenuCommandExecuted(uint32_t commandId, uint32_t menuId,
                                                                 std::shared_ptr<void> data,
                                                                 const wchar_t* text) = 0;  // 7

protected:
    ~IOrvaneShellMenuEvents() = default;
};
