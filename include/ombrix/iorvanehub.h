// IOrvaneHub: tabs of the client's hub (the main window), its presence draw
// area, the system-tray information, the hub's visibility and the taskbar
// icon.
//
// The plug-in that owns the hub implements this interface; every other
// plug-in calls the runtime object's. A call with a `hubID` whose top byte
// names a plug-in goes to that plug-in at once, inside the call, with `hubID`
// reduced to its low 24 bits; a `hubID` of -1 is queued for every plug-in that
// implements IOrvaneHub, and the call returns before any of them sees it.
// addBadgeToTaskbarIcon and removeBadgeFromTaskbarIcon have no hub ID and are
// always queued. A tab or presence-area ID below 0x1000000 gets the caller's
// plug-in ID in its top byte on the way, so the hub's owner later reports on
// the tab through IOrvaneHubEvents with an ID that leads back to the caller.
// addHubTab applies the UI rules first (keys: hubType and tabType; the rules
// may also rewrite hubID, tabItemID, preferredPosition and onlyDetailView, or
// drop the call). Every method returns S_OK. Call only on the UI thread: any
// other thread gets a std::runtime_error.
//
// Unnamed values (`value`, `value2`, ...) are pointer-sized and passed on
// unread; statuses, counts, positions and states are 32-bit.
#pragma once

#include <cstdint>

#include "com/bstr.h"

constexpr IID IID_IOrvaneHub = makeGuid("{526FB3C4-6817-4CD4-A923-EE76207401E9}");

// The tab descriptor of addHubTab, passed by value: whoever receives it owns
// that copy and frees it. A copy duplicates both strings with their exact
// byte length (embedded zeros and odd lengths survive; null stays null),
// string1 first; a copy that runs out of memory throws CAtlException
// (E_OUTOFMEMORY) after freeing what it had copied. The host only carries it;
// the meaning of the fields is agreed between the plug-ins.
struct HubTabDescriptor {
    CComBSTR string1;
    CComBSTR string2;
    int32_t number1 = 0;
    int32_t number2 = 0;
    int32_t number3 = 0;
    bool flag1 = false;
};

struct IOrvaneHub : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE addHubTab(uint32_t hubID, const wchar_t* hubType, uint32_t tabItemID,
                                                const wchar_t* tabType, HubTabDescriptor descriptor,
                                                int32_t preferredPosition, bool onlyDetailView) = 0;      // 3
    virtual HRESULT STDMETHODCALLTYPE removeHubTab(uint32_t hubID, uint32_t tabItemID) = 0;              // 4
    virtual HRESULT STDMETHODCALLTYPE setTabStatus(uint32_t hubID, uint32_t tabItemID, int32_t status) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE selectHubTab(uint32_t hubID, uint32_t tabItemID, bool flag1,
                                                   bool flag2) = 0;                                      // 6
    virtual HRESULT STDMETHODCALLTYPE setTabReady(uint32_t hubID, uint32_t tabItemID) = 0;               // 7
    virtual HRESULT STDMETHODCALLTYPE setTabButtonCount(uint32_t hubID, uint32_t tabItemID,
                                                        int32_t count) = 0;                              // 8
    virtual HRESULT STDMETHODCALLTYPE setTabButtonInnerText(uint32_t hubID, uint32_t tabItemID,
                                                            const wchar_t* innerText) = 0;               // 9
    virtual HRESULT STDMETHODCALLTYPE setTabButtonInfo(uint32_t hubID, uint32_t tabItemID, const wchar_t* text,
                                                       const wchar_t* text2, intptr_t value,
                                                       intptr_t value2) = 0;                             // 10
    virtual HRESULT STDMETHODCALLTYPE setTabButtonAccText(uint32_t hubID, uint32_t tabItemID,
                                                          const wchar_t* accText) = 0;                   // 11
    virtual HRESULT STDMETHODCALLTYPE registerPresenceDrawArea(uint32_t hubID, uint32_t presenceAreaID) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE updateSystemTrayInfo(uint32_t hubID, const wchar_t* text,
                                                           intptr_t value) = 0;                          // 13
    virtual HRESULT STDMETHODCALLTYPE setHubVisibilityState(uint32_t hubID, int32_t state) = 0;          // 14
    virtual HRESULT STDMETHODCALLTYPE addBadgeToTaskbarIcon(intptr_t value, intptr_t value2, intptr_t value3,
                                                            intptr_t value4) = 0;                        // 15
    virtual HRESULT STDMETHODCALLTYPE removeBadgeFromTaskbarIcon(intptr_t value) = 0;                    // 16
    virtual HRESULT STDMETHODCALLTYPE flashTaskbarIcon(uint32_t hubID) = 0;                              // 17
    virtual HRESULT STDMETHODCALLTYPE nonInteractiveSessionStateChanged(uint32_t hubID, const wchar_t* text,
                                                                        bool flag) = 0;                  // 18

protected:
    ~IOrvaneHub() = default;
};
