// IOrvaneMultilineManager: the handle of the hub's multiline area, handed to
// the plug-ins that implement this interface.
//
// The runtime object answers this interface and queues every call for every
// implementer, the caller included when it implements the interface; the
// call returns before any of them sees it, and calls arrive in the order
// they were made. `hubAreaHandle` is passed on bit for bit: never qualified,
// never routed, never changed by a rule. Returns S_OK. Call only on the UI
// thread: any other thread gets a std::runtime_error.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneMultilineManager = makeGuid("{7F3BE449-CFD1-40AF-B7AB-23E6FEAC8DB7}");

struct IOrvaneMultilineManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetMultilineHubAreaHandle(intptr_t hubAreaHandle) = 0;  // 3

protected:
    ~IOrvaneMultilineManager() = default;
};
