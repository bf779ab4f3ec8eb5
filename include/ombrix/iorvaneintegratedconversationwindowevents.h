// IOrvaneIntegratedConversationWindowEvents: what happens in the client's
// integrated conversation window, its panes and its pop-out windows.
//
// The runtime object answers this interface and hands every call on to the
// plug-ins that implement it:
//   - slots 3 to 9 (the conversation window manager and the conversations)
//     are queued for every implementer, the caller included; the call returns
//     before any of them sees it;
//   - slots 10, 11, 13, 14 and 15 go at once to the plug-in that owns the pane
//     or pop-out window named by the first argument's top byte, with that
//     argument reduced to its low 24 bits; it has returned when the call
//     returns. A first argument of -1 queues the call for every implementer
//     instead, who receive -1 there;
//   - onConversationClosed (slot 12) reaches every implementer, one after the
//     other, before it returns.
// The first ID argument of slots 3 to 9 and 12, and the second of the routed
// slots, gets the caller's plug-in ID in its top byte when it is below
// 0x1000000. Every other word is pointer-sized (intptr_t) and passed on bit
// for bit, never read: a word may carry a pointer through which a receiver
// answers (isContentDroppable), but only on the paths that deliver during the
// call; a queued call keeps the words as values and its receivers run after
// the caller has returned.
// Strings are copied when queued; receivers neither free nor keep them.
// Every method returns S_OK. Call only on the UI thread: any other thread
// gets a std::runtime_error.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneIntegratedConversationWindowEvents = makeGuid("{E55D6090-8EE7-42F5-8B35-2DE44990524D}");

struct IOrvaneIntegratedConversationWindowEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onConversationWindowManagerLoaded(uint32_t id, intptr_t value) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE onConversationWindowManagerUnloaded(uint32_t id) = 0;               // 4
    virtual HRESULT STDMETHODCALLTYPE onConversationAdded(uint32_t id, intptr_t value) = 0;               // 5
    virtual HRESULT STDMETHODCALLTYPE onConversationUpdated(uint32_t id, intptr_t value, const wchar_t* text1,
                                                            const wchar_t* text2) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE onConversationRemoved(uint32_t id, intptr_t value) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE onConversationSelected(uint32_t id, intptr_t value1, intptr_t value2,
                                                             bool selected) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE onConversationWindowActive(uint32_t id, intptr_t value, bool active) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE isContentDroppable(uint32_t paneId, uint32_t id, intptr_t value1,
                                                         intptr_t value2, intptr_t value3) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE onContentDropped(uint32_t paneId, uint32_t id, intptr_t value1,
                                                       intptr_t value2) = 0;  // 11
    virtual HRESULT STDMETHODCALLTYPE onConversationClosed(uint32_t id, intptr_t value1, intptr_t value2,
                                                           intptr_t value3) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE onConversationCloseRequested(uint32_t paneId, uint32_t id, intptr_t value1,
                                                                   intptr_t value2, intptr_t value3) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE onPopoutWindowClosed(uint32_t popoutWindowId, uint32_t id,
                                                           intptr_t value) = 0;  // 14
    virtual HRESULT STDMETHODCALLTYPE onConversationPaneAdded(uint32_t paneId, uint32_t id, intptr_t value1,
                                                              intptr_t value2, intptr_t value3,
                                                              intptr_t value4) = 0;  // 15

protected:
    ~IOrvaneIntegratedConversationWindowEvents() = default;
};
