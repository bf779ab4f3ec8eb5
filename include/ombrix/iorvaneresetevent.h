// IOrvaneResetEvent: tells that the client has been reset.
//
// The runtime object answers this interface and queues each call for every
// plug-in that implements it; the call returns before any of them sees it.
// Its IID is close to IOrvaneMultilineEvents' but not the same: the two are
// different interfaces. Returns S_OK. Call only on the UI thread: any other
// thread gets a std::runtime_error.
#pragma once

#include "com/com.h"

constexpr IID IID_IOrvaneResetEvent = makeGuid("{A36A4766-D2DE-447C-A827-2E23E064EEFF}");

struct IOrvaneResetEvent : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onOrvaneReset() = 0;  // 3

protected:
    ~IOrvaneResetEvent() = default;
};
