// IOrvaneAddContactWindow: asks for the client's add-contact window.
//
// The runtime object answers this interface and queues each call for every
// plug-in that implements it (the one that owns the window does the work);
// the call returns before any of them sees it. The text is copied during the
// call, up to its first NUL; a null text reaches them as null. Receivers
// neither free nor keep the copy beyond their call. Returns S_OK. Call only on
// the UI thread: any other thread gets a std::runtime_error.
#pragma once

#include "com/com.h"

constexpr IID IID_IOrvaneAddContactWindow = makeGuid("{798DFC97-5C97-4710-9338-90965FA3BB0A}");

struct IOrvaneAddContactWindow : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE addContact(const wchar_t* text) = 0;  // 3

protected:
    ~IOrvaneAddContactWindow() = default;
};
