// IOrvaneErrorList: asks that every entry of the error list be marked read.
//
// The runtime object answers this interface and queues each call for every
// plug-in that implements it; the call returns before any of them sees it.
// Returns S_OK. Call only on the UI thread: any other thread gets a
// std::runtime_error.
#pragma once

#include "com/com.h"

constexpr IID IID_IOrvaneErrorList = makeGuid("{6CC2FA08-BAF0-433C-81F4-F212714344F1}");

struct IOrvaneErrorList : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE markAllErrorsAsRead() = 0;  // 3

protected:
    ~IOrvaneErrorList() = default;
};
