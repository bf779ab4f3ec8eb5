// IOrvaneOptionsWindowTab: what happens in the client's options window and
// its tabs: a tab registered or unregistered, the tabs to be created, OK,
// Apply or Cancel pressed, the window closing and closed, a tab selected,
// focused, enabled or disabled.
//
// No call is addressed to one plug-in and no ID is qualified. The runtime
// object hands every report to every plug-in that implements this interface
// (the caller included): onUnRegistered at once, inside the caller's call
// (every implementer has returned when it returns); every other report
// queued, so the call returns before any implementer sees it, with copies of
// its texts, and queued reports arrive in the order they were made. The host
// never reads the 32-bit values; their meaning is agreed between the
// plug-ins. Every method returns S_OK. Call only on the UI thread: any other
// thread gets a std::runtime_error. Requests to the window go through
// IOrvaneOptionsWindow.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneOptionsWindowTab = makeGuid("{A62F0A4D-64C7-43EB-8BD2-73C1356CDC60}");

struct IOrvaneOptionsWindowTab : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onRegistered(const wchar_t* tab, intptr_t value1, intptr_t value2) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE onUnRegistered(intptr_t value) = 0;                                     // 4
    virtual HRESULT STDMETHODCALLTYPE onCreateTabs() = 0;                                                    // 5
    virtual HRESULT STDMETHODCALLTYPE onOKPressed() = 0;                                                     // 6
    virtual HRESULT STDMETHODCALLTYPE onApplyPressed() = 0;                                                  // 7
    virtual HRESULT STDMETHODCALLTYPE onCancelPressed() = 0;                                                 // 8
    virtual HRESULT STDMETHODCALLTYPE onClosing() = 0;                                                       // 9
    virtual HRESULT STDMETHODCALLTYPE onClosed() = 0;                                                        // 10
    virtual HRESULT STDMETHODCALLTYPE onTabSelected(const wchar_t* tab) = 0;                                 // 11
    virtual HRESULT STDMETHODCALLTYPE onTabFocus(const wchar_t* tab) = 0;                                    // 12
    virtual HRESULT STDMETHODCALLTYPE onTabEnabled(const wchar_t* tab) = 0;                                  // 13
    virtual HRESULT STDMETHODCALLTYPE onTabDisabled(const wchar_t* tab) = 0;                                 // 14

protected:
    ~IOrvaneOptionsWindowTab() = default;
};
