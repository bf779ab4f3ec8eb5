// IOrvaneNotificationManager: notifications, shown, updated and removed by
// the plug-ins that implement this interface.
//
// The runtime object answers this interface and hands each call to every
// plug-in that implements it, one after the other in the container's order,
// before the call returns; nothing is queued, routed or qualified, and no
// value changes who is called. The host never reads the object behind
// `notification` (each implementer gets a shared pointer of its own) nor
// reads or writes through `header` and `content`: they are the caller's out
// locations, handed to every implementer as given, so that what the last
// implementer wrote there stands when the call returns. Every method returns
// S_OK. Call only on the UI thread: any other thread gets a
// std::runtime_error.
#pragma once

#include <cstdint>
#include <memory>

#include "com/com.h"

constexpr IID IID_IOrvaneNotificationManager = makeGuid("{446193DF-27F6-44DB-BC80-923C8C98CF8B}");

struct IOrvaneNotificationManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE showNotification(std::shared_ptr<void> notification,
                                                       intptr_t value) = 0;          // 3
    virtual HRESULT STDMETHODCALLTYPE removeNotification(intptr_t value) = 0;        // 4
    virtual HRESULT STDMETHODCALLTYPE updateNotification(intptr_t value) = 0;        // 5
    virtual HRESULT STDMETHODCALLTYPE getTestNotificationHeader(uintptr_t header) = 0;    // 6
    virtual HRESULT STDMETHODCALLTYPE getTestNotificationContent(uintptr_t content) = 0;  // 7

protected:
    ~IOrvaneNotificationManager() = default;
};
