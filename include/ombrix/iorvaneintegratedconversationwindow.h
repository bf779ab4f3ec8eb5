// IOrvaneIntegratedConversationWindow: the client's integrated conversation
// window, run by the conversation manager plug-in, which implements this
// interface itself.
//
// The runtime object answers this interface. Every method goes at once to
// the conversation manager named by the top byte of `conversationManagerId`,
// with `conversationManagerId` reduced to its low 24 bits; it has returned
// when the call returns. A `conversationManagerId` of -1 means every plug-in
// that implements the interface, who receive -1 there:
//   - the queries with an out-pointer (getConversationWindowState,
//     getHwndForConversation, getHwndForPoppedOutConversation,
//     getCurrentConversationId, isPreloadConversation, isChatsTabSelected)
//     call them all, one after the other in the container's order, before
//     the call returns: what the last one wrote stands, and the answer comes
//     ahead of queued calls still waiting;
//   - every other method is queued and reaches them after the caller's call
//     has returned: strings as the runtime's copies, the descriptor as a copy
//     of its 36 bytes, `conversationIds` with a reference of its own, so that
//     it is filled only when the queued call has run.
// An ID whose top byte names no plug-in is logged and delivered to nobody;
// an out-pointer's variable then keeps what the caller put into it. The host
// never reads, initialises or writes through an out-pointer.
//
// `paneId`, `statusIconId` and `popoutWindowId` get the caller's plug-in ID
// in their top byte when they are below 0x1000000, so that the conversation
// manager's reports about them find their owner. Every other argument is
// passed on bit for bit: the value words and `eventHandler` are never read,
// called or referenced (whatever `eventHandler` names must stay valid until
// the call has been delivered). Every method returns S_OK. Call only on the
// UI thread: any other thread gets a std::runtime_error.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "com/com.h"

constexpr IID IID_IOrvaneIntegratedConversationWindow = makeGuid("{2A367A89-1680-4021-8690-3477AACC4D56}");

// The pane layout of addConversationPane and requestPopoutWindow: nine 32-bit
// words, copied as one block and never read by the host. Their meaning is
// agreed between the caller and the conversation manager.
struct ConversationPaneDescriptor {
    uint32_t words[9];
};
static_assert(sizeof(ConversationPaneDescriptor) == 36, "nine 32-bit words, as the plug-ins exchange them");

// The conversation IDs that getActiveConversationsIds has the conversation
// manager put into the caller's container.
typedef std::vector<uint32_t> ConversationIdList;

struct IOrvaneIntegratedConversationWindow : public IUnknown {
    // Panes and window commands.
    virtual HRESULT STDMETHODCALLTYPE addConversationPane(uint32_t conversationManagerId, uint32_t paneId,
                                                          intptr_t value, ConversationPaneDescriptor descriptor,
                                                          intptr_t value2) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE addTabStatusIcon(uint32_t conversationManagerId, uint32_t statusIconId,
                                                       const wchar_t* text, intptr_t value, intptr_t value2,
                                                       intptr_t value3, intptr_t value4, intptr_t value5,
                                                       bool flag) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE removeTabStatusIcon(uint32_t conversationManagerId, uint32_t statusIconId,
                                                          intptr_t value) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE changeConversationPanePreferredSize(uint32_t conversationManagerId,
                                                                          uint32_t paneId, intptr_t value,
                                                                          intptr_t value2,
                                                                          intptr_t value3) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE notifyConversation(uint32_t conversationManagerId, uint32_t conversationId,
                                                         const wchar_t* text, intptr_t value) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE removeConversationPane(uint32_t conversationManagerId, uint32_t paneId,
                                                             intptr_t value, bool flag) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE switchToConversation(uint32_t conversationManagerId, uint32_t paneId,
                                                           bool flag) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE requestPopoutWindow(uint32_t conversationManagerId, intptr_t value,
                                                          uint32_t popoutWindowId,
                                                          ConversationPaneDescriptor descriptor, intptr_t value2,
                                                          intptr_t value3, const wchar_t* text, bool flag,
                                                          const wchar_t* text2) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE showToolbar(uint32_t conversationManagerId, intptr_t value) = 0;     // 11
    virtual HRESULT STDMETHODCALLTYPE hideToolbar(uint32_t conversationManagerId, intptr_t value) = 0;     // 12
    virtual HRESULT STDMETHODCALLTYPE minimizeWindow(uint32_t conversationManagerId, intptr_t value) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE restoreWindow(uint32_t conversationManagerId, intptr_t value) = 0;   // 14
    virtual HRESULT STDMETHODCALLTYPE minimizeAllWindows(uint32_t conversationManagerId) = 0;              // 15
    virtual HRESULT STDMETHODCALLTYPE restoreAllWindows(uint32_t conversationManagerId) = 0;               // 16

    // Queries and navigation.
    virtual HRESULT STDMETHODCALLTYPE getConversationWindowState(uint32_t conversationManagerId, uint32_t paneId,
                                                                 int32_t* windowState) = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE setPaneActive(uint32_t conversationManagerId, uint32_t paneId,
                                                    intptr_t value) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE setConversationWindowAlwaysOnTop(uint32_t conversationManagerId,
                                                                       intptr_t value, bool flag,
                                                                       bool flag2) = 0;  // 19
    virtual HRESULT STDMETHODCALLTYPE getHwndForConversation(uint32_t conversationManagerId,
                                                             uint32_t conversationId, HWND* hwnd) = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE getHwndForPoppedOutConversation(uint32_t conversationManagerId,
                                                                      uint32_t conversationId,
                                                                      HWND* hwnd) = 0;  // 21
    virtual HRESULT STDMETHODCALLTYPE getActiveConversationsIds(
        uint32_t conversationManagerId, std::shared_ptr<ConversationIdList> conversationIds) = 0;  // 22
    virtual HRESULT STDMETHODCALLTYPE getCurrentConversationId(uint32_t conversationManagerId,
                                                               uint32_t* currentConversationId) = 0;  // 23
    virtual HRESULT STDMETHODCALLTYPE switchToNextConversation(uint32_t conversationManagerId) = 0;      // 24
    virtual HRESULT STDMETHODCALLTYPE switchToPreviousConversation(uint32_t conversationManagerId) = 0;  // 25
    virtual HRESULT STDMETHODCALLTYPE isPreloadConversation(uint32_t conversationManagerId, uint32_t conversationId,
                                                            BOOL* isPreload) = 0;  // 26

    // Handlers and conversation control.
    virtual HRESULT STDMETHODCALLTYPE addConversationWindowEventHandler(uint32_t conversationManagerId,
                                                                        uintptr_t eventHandler) = 0;  // 27
    virtual HRESULT STDMETHODCALLTYPE removeConversationWindowEventHandler(uint32_t conversationManagerId,
                                                                           uintptr_t eventHandler) = 0;  // 28
    virtual HRESULT STDMETHODCALLTYPE addStatusTabEventHandler(uint32_t conversationManagerId,
                                                               uintptr_t eventHandler) = 0;  // 29
    virtual HRESULT STDMETHODCALLTYPE removeStatusTabEventHandler(uint32_t conversationManagerId,
                                                                  uintptr_t eventHandler) = 0;  // 30
    virtual HRESULT STDMETHODCALLTYPE setConversationAreaHandle(uint32_t conversationManagerId, intptr_t value,
                                                                intptr_t value2) = 0;  // 31
    virtual HRESULT STDMETHODCALLTYPE switchToConversationById(uint32_t conversationManagerId,
                                                               uint32_t conversationId, bool flag) = 0;  // 32
    virtual HRESULT STDMETHODCALLTYPE closeConversation(uint32_t conversationManagerId,
                                                        uint32_t conversationId) = 0;  // 33
    virtual HRESULT STDMETHODCALLTYPE setChatsTabSelected(uint32_t conversationManagerId, bool selected) = 0;  // 34
    virtual HRESULT STDMETHODCALLTYPE isChatsTabSelected(uint32_t conversationManagerId, intptr_t value,
                                                         BOOL* isSelected) = 0;  // 35
    virtual HRESULT STDMETHODCALLTYPE updateMiniSize(uint32_t conversationManagerId, intptr_t value,
                                                     intptr_t value2, intptr_t value3) = 0;  // 36
    virtual HRESULT STDMETHODCALLTYPE PreLogOut(uint32_t conversationManagerId, bool flag) = 0;  // 37

protected:
    ~IOrvaneIntegratedConversationWindow() = default;
};
