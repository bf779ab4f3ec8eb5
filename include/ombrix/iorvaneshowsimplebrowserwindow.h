// IOrvaneShowSimpleBrowserWindow: asks for a simple browser window.
//
// The runtime object answers this interface and calls every plug-in that
// implements it, one after the other, before the call returns; nothing is
// queued. Each receives its own reference to the shared object, which it may
// keep; the runtime holds none after the call. The object's type is agreed
// between the plug-ins. Returns S_OK. Call only on the UI thread: any other
// thread gets a std::runtime_error.
#pragma once

#include <memory>

#include "com/com.h"

constexpr IID IID_IOrvaneShowSimpleBrowserWindow = makeGuid("{D4AF29D4-9E55-43DF-8517-2B6904B843E6}");

struct IOrvaneShowSimpleBrowserWindow : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE showSimpleBrowserWindow(std::shared_ptr<void> data) = 0;  // 3

protected:
    ~IOrvaneShowSimpleBrowserWindow() = default;
};
