// IOrvaneAddCustomPresenceWindow: asks for the window that adds a custom
// presence.
//
// The runtime object answers this interface and queues each call for every
// plug-in that implements it; the call returns before any of them sees it.
// Returns S_OK. Call only on the UI thread: any other thread gets a
// std::runtime_error.
#pragma once

#include "com/com.h"

constexpr IID IID_IOrvaneAddCustomPresenceWindow = makeGuid("{C392594A-38FE-4B18-A8EF-A28A7A3F4BB7}");

struct IOrvaneAddCustomPresenceWindow : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE addCustomPresence() = 0;  // 3

protected:
    ~IOrvaneAddCustomPresenceWindow() = default;
};
