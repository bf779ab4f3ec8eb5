// IOrvaneGroupChatDialog: asks for the group chat dialog.
//
// The runtime object answers this interface and queues each call for every
// plug-in that implements it; the call returns before any of them sees it.
// The queued call holds a reference to the shared object until every
// receiver has run, whatever the caller does with its own, and each receiver
// gets a reference of its own. The object's type and the flag's meaning are
// agreed between the plug-ins. Returns S_OK. Call only on the UI thread: any
// other thread gets a std::runtime_error.
#pragma once

#include <memory>

#include "com/com.h"

constexpr IID IID_IOrvaneGroupChatDialog = makeGuid("{49D5788B-22BC-4298-959A-B8319FC9CF2F}");

struct IOrvaneGroupChatDialog : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE showGroupChatDialog(std::shared_ptr<void> data, bool flag) = 0;  // 3

protected:
    ~IOrvaneGroupChatDialog() = default;
};
