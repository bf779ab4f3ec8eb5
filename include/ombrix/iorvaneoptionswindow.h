// IOrvaneOptionsWindow: requests to the client's options window: register
// or unregister a tab, enable the OK button, mark a tab modified or not,
// enabled or disabled, open the window at a tab.
//
// Tabs are named by texts; no call is addressed to one plug-in and no ID is
// qualified. The runtime object hands every request to every plug-in that
// implements IOrvaneOptionsWindow (the caller included): unRegisterTab at
// once, inside the caller's call (every implementer has returned when it
// returns); every other request queued, so the call returns before any
// implementer sees it, with copies of its texts. The UI rules may change or
// drop a registerTab call. The host never reads the 32-bit values; their
// meaning is agreed between the plug-ins. Every method returns S_OK. Call only
// on the UI thread: any other thread gets a std::runtime_error. The reports
// that come back from the window travel through IOrvaneOptionsWindowTab.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneOptionsWindow = makeGuid("{0FFC4063-0234-4001-A278-E38E8AF2064D}");

struct IOrvaneOptionsWindow : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE registerTab(const wchar_t* id, const wchar_t* name) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE unRegisterTab(intptr_t value) = 0;                         // 4
    virtual HRESULT STDMETHODCALLTYPE setOKEnabled(intptr_t value) = 0;                          // 5
    virtual HRESULT STDMETHODCALLTYPE tabModified(const wchar_t* tab) = 0;                      // 6
    virtual HRESULT STDMETHODCALLTYPE tabUnModified(const wchar_t* tab) = 0;                    // 7
    virtual HRESULT STDMETHODCALLTYPE tabEnabled(const wchar_t* tab) = 0;                       // 8
    virtual HRESULT STDMETHODCALLTYPE tabDisabled(const wchar_t* tab) = 0;                      // 9
    virtual HRESULT STDMETHODCALLTYPE openWindowAtTab(const wchar_t* tab) = 0;                  // 10

protected:
    ~IOrvaneOptionsWindow() = default;
};
