// IOrvaneStatusbar: panes in the main window's status bars, and progress
// shown in them.
//
// Status bars belong to plug-ins: a status bar's ID carries its owner's
// plug-in ID in its top byte. The runtime object answers this interface and
// hands each call at once to the plug-in that owns the status bar named by
// `statusBarId`, with `statusBarId` reduced to its low 24 bits; a
// `statusBarId` of -1 queues the call for every plug-in that implements
// IOrvaneStatusbar (the caller included), and the caller's call returns before
// any of them sees it. A pane ID below 0x1000000 gets the caller's plug-in ID
// in its top byte on the way. The UI rules may change or drop a
// registerStatusBarPane call. Every method returns S_OK, whatever became of
// the call. Call only on the UI thread: any other thread gets a
// std::runtime_error.
//
// A queued call carries copies of its texts; a directed call passes the
// caller's pointers, valid only while the receiver's call runs. The host
// never reads the values and the flags: their meaning is agreed between the
// plug-ins.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneStatusbar = makeGuid("{D37013FD-C1BD-4DD0-9F49-101ADC10ED64}");

struct IOrvaneStatusbar : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE registerStatusBarPane(uint32_t statusBarId, uint32_t paneId,
                                                            const wchar_t* buttonMetadata, bool isMasterPane,
                                                            intptr_t value) = 0;                         // 3
    virtual HRESULT STDMETHODCALLTYPE removeStatusBarPane(uint32_t statusBarId, uint32_t paneId) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE showStatusBarProgress(uint32_t statusBarId, uint32_t paneId, intptr_t value,
                                                            const wchar_t* text, bool flag) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE hideStatusBarProgress(uint32_t statusBarId, uint32_t paneId) = 0;  // 6

protected:
    ~IOrvaneStatusbar() = default;
};
