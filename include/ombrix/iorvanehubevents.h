// IOrvaneHubEvents: what happens in the hub, reported by the plug-in that
// owns it.
//
// onHubLoaded and onHubUnloaded are queued for every plug-in that implements
// this interface, the caller included; the call returns before any of them
// sees it. The other reports concern one tab (`tabItemID`) or one presence
// area (`presenceAreaID`): passed the qualified ID under which its creator
// registered it through IOrvaneHub, the report goes at once, inside the call,
// to that creator alone, with the ID reduced to the creator's own low 24 bits;
// an ID of -1 queues the report for every implementer instead. In every
// method a `hubID` below 0x1000000 gets the caller's plug-in ID in its top
// byte, the form in which IOrvaneHub takes it. `selectionContext` is shared
// with the receivers, never read by the host: what a directed call's receiver
// puts into it is there when the call returns. Every method returns S_OK.
// Call only on the UI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "com/com.h"

struct OrvaneSelectionContextStruct;

constexpr IID IID_IOrvaneHubEvents = makeGuid("{4D2C04BB-CD26-4C99-9368-CA8E4E5BECD6}");

struct IOrvaneHubEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onHubLoaded(uint32_t hubID, const wchar_t* text, intptr_t value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE onHubUnloaded(uint32_t hubID) = 0;                                     // 4
    virtual HRESULT STDMETHODCALLTYPE onHubTabSelected(uint32_t tabItemID, uint32_t hubID) = 0;              // 5
    virtual HRESULT STDMETHODCALLTYPE onHubTabDeselected(uint32_t tabItemID, uint32_t hubID) = 0;            // 6
    virtual HRESULT STDMETHODCALLTYPE onTabAreaRegistered(uint32_t tabItemID, uint32_t hubID, intptr_t value,
                                                          intptr_t value2) = 0;                              // 7
    virtual HRESULT STDMETHODCALLTYPE onSelectionContextRequested(
        uint32_t tabItemID, uint32_t hubID, std::shared_ptr<OrvaneSelectionContextStruct> selectionContext) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE onRegisteredPresenceDrawArea(uint32_t presenceAreaID, uint32_t hubID,
                                                                   intptr_t value) = 0;                      // 9

protected:
    ~IOrvaneHubEvents() = default;
};
