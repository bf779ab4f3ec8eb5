// IOrvaneMessageBoxEvents: what happens to a user message box.
//
// The runtime object answers this interface. onMessageBoxClosed goes at once
// to the plug-in that asked for the message box, named by the top byte of
// `messageBoxId` (the qualified ID the implementer of IOrvaneMessageBox
// received), with `messageBoxId` reduced to its low 24 bits: it has returned
// when the call returns. A `messageBoxId` of -1 queues the call for every
// implementer instead, who receive -1, after the caller's call has returned.
// An ID whose top byte names no plug-in is logged and delivered to nobody.
// Returns S_OK. Call only on the UI thread: any other thread gets a
// std::runtime_error.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneMessageBoxEvents = makeGuid("{3F3A2DB0-FA7E-4F86-A4A9-4506D0B71BE6}");

struct IOrvaneMessageBoxEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onMessageBoxClosed(uint32_t messageBoxId, intptr_t value) = 0;  // 3

protected:
    ~IOrvaneMessageBoxEvents() = default;
};
