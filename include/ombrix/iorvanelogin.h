// IOrvaneLogin: asks that the single sign-on session be renewed.
//
// The runtime object answers this interface and queues each call for every
// plug-in that implements it; the call returns before any of them sees it.
// Returns S_OK. Call only on the UI thread: any other thread gets a
// std::runtime_error.
#pragma once

#include "com/com.h"

constexpr IID IID_IOrvaneLogin = makeGuid("{064E7944-F791-4283-ACD5-DE34F4E5D028}");

struct IOrvaneLogin : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RenewSSOSession() = 0;  // 3

protected:
    ~IOrvaneLogin() = default;
};
