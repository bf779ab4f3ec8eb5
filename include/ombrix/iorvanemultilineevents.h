// IOrvaneMultilineEvents: the state of the client's telephone lines has
// changed (multiline or singleline enabled, disabled, available, unavailable,
// disconnected; the preferred line updated).
//
// The runtime object answers this interface and queues each notice for every
// plug-in that implements it, the caller included; the call returns before
// any of them sees it. Notices are neither merged nor filtered: each call is
// delivered once, in call order. Its IID is close to IOrvaneResetEvent's but
// not the same: the two are different interfaces. Every method returns S_OK.
// Call only on the UI thread: any other thread gets a std::runtime_error.
#pragma once

#include "com/com.h"

constexpr IID IID_IOrvaneMultilineEvents = makeGuid("{A36A6647-D2DE-447C-A872-2E23E064FFEE}");

struct IOrvaneMultilineEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onMultilineEnabled() = 0;        // 3
    virtual HRESULT STDMETHODCALLTYPE onMultilineDisabled() = 0;       // 4
    virtual HRESULT STDMETHODCALLTYPE onPreferredLineUpdated() = 0;    // 5
    virtual HRESULT STDMETHODCALLTYPE onMultilineAvailable() = 0;      // 6
    virtual HRESULT STDMETHODCALLTYPE onMultilineUnavailable() = 0;    // 7
    virtual HRESULT STDMETHODCALLTYPE onMultilineDisconnected() = 0;   // 8
    virtual HRESULT STDMETHODCALLTYPE onSinglelineEnabled() = 0;       // 9
    virtual HRESULT STDMETHODCALLTYPE onSinglelineDisabled() = 0;      // 10
    virtual HRESULT STDMETHODCALLTYPE onSinglelineAvailable() = 0;     // 11
    virtual HRESULT STDMETHODCALLTYPE onSinglelineUnavailable() = 0;   // 12
    virtual HRESULT STDMETHODCALLTYPE onSinglelineDisconnected() = 0;  // 13

protected:
    ~IOrvaneMultilineEvents() = default;
};
