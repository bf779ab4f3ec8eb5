// The runtime object's IOrvaneIntegratedConversationWindow: every call goes
// at once to the conversation manager named by `conversationManagerId`, or,
// for -1, to every implementer: through a queued event, except the queries
// with an out-pointer, which call every implementer inside the caller's call
// so that the answer is there when it returns. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneintegratedconversationwindow.h"

// Declaration, table row and .cpp definition must name a method identically, because the
// definition refers to the method's name with Spec added, as in showToolbarSpec. Arguments are
// counted from zero in the table, so a change to a signature has to be checked against its row.
class IOrvaneIntegratedConversationWindowImpl : public IOrvaneIntegratedConversationWindow,
                                                public facade::FacadeMixinData {
public:
    using Interface = IOrvaneIntegratedConversationWindow;
    // Bound to the IID by reference, so anything that reads it through this class sees the same
    // object as code that uses the global name.
    static constexpr const IID& iid = IID_IOrvaneIntegratedConversationWindow;

    // The base is built by copying `data`, so the argument need not outlive the constructor.
    explicit IOrvaneIntegratedConversationWindowImpl(const facade::FacadeMixinData& data)
        : facade::FacadeMixinData(data)
    {
    }

    // The manager ID comes first in every method of this class. That shared position is what lets
    // all rows of the table route by argument 0.
    HRESULT STDMETHODCALLTYPE addConversationPane(uint32_t conversationManagerId, uint32_t paneId, intptr_t value,
                                                  ConversationPaneDescriptor descriptor, intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE addTabStatusIcon(uint32_t conversationManagerId, uint32_t statusIconId,
                                               const wchar_t* text, intptr_t value, intptr_t value2, intptr_t value3,
                                               intptr_t value4, intptr_t value5, bool flag) override;
    HRESULT STDMETHODCALLTYPE removeTabStatusIcon(uint32_t conversationManagerId, uint32_t statusIconId,
                                                  intptr_t value) override;
    HRESULT STDMETHODCALLTYPE changeConversationPanePreferredSize(uint32_t conversationManagerId, uint32_t paneId,
                                                                  intptr_t value, intptr_t value2,
                                                                  intptr_t value3) override;
    HRESULT STDMETHODCALLTYPE notifyConversation(uint32_t conversationManagerId, uint32_t conversationId,
                                                 const wchar_t* text, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE removeConversationPane(uint32_t conversationManagerId, uint32_t paneId, intptr_t value,
                                                     bool flag) override;
    HRESULT STDMETHODCALLTYPE switchToConversation(uint32_t conversationManagerId, uint32_t paneId,
                                                   bool flag) override;
    // Of the arguments, popoutWindowId is at position 2, counting conversationManagerId as 0 and
    // value as 1; the table row depends on this order.
    HRESULT STDMETHODCALLTYPE requestPopoutWindow(uint32_t conversationManagerId, intptr_t value,
                                                  uint32_t popoutWindowId, ConversationPaneDescriptor descriptor,
                                                  intptr_t value2, intptr_t value3, const wchar_t* text, bool flag,
                                                  const wchar_t* text2) override;
    HRESULT STDMETHODCALLTYPE showToolbar(uint32_t conversationManagerId, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE hideToolbar(uint32_t conversationManagerId, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE minimizeWindow(uint32_t conversationManagerId, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE restoreWindow(uint32_t conversationManagerId, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE minimizeAllWindows(uint32_t conversationManagerId) override;
    HRESULT STDMETHODCALLTYPE restoreAllWindows(uint32_t conversationManagerId) override;

    // windowState is filled, if at all, before the call returns. The return value and the
    // out-value are separate, so a caller should set a starting value and look at the HRESULT
    // before it trusts the result.
    HRESULT STDMETHODCALLTYPE getConversationWindowState(uint32_t conversationManagerId, uint32_t paneId,
                                                         int32_t* windowState) override;
    HRESULT STDMETHODCALLTYPE setPaneActive(uint32_t conversationManagerId, uint32_t paneId, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE setConversationWindowAlwaysOnTop(uint32_t conversationManagerId, intptr_t value,
                                                               bool flag, bool flag2) override;
    HRESULT STDMETHODCALLTYPE getHwndForConversation(uint32_t conversationManagerId, uint32_t conversationId,
                                                     HWND* hwnd) override;
    HRESULT STDMETHODCALLTYPE getHwndForPoppedOutConversation(uint32_t conversationManagerId,
                                                              uint32_t conversationId, HWND* hwnd) override;
    // The shared_ptr is passed by value, so the parameter holds a reference of its own while the
    // caller keeps another and reads the IDs through it. The caller has to create the list first,
    // as a replaced pointer in the receiver would not be seen outside.
    HRESULT STDMETHODCALLTYPE getActiveConversationsIds(uint32_t conversationManagerId,
                                                        std::shared_ptr<ConversationIdList> conversationIds) override;
    HRESULT STDMETHODCALLTYPE getCurrentConversationId(uint32_t conversationManagerId,
                                                       uint32_t* currentConversationId) override;
    HRESULT STDMETHODCALLTYPE switchToNextConversation(uint32_t conversationManagerId) override;
    HRESULT STDMETHODCALLTYPE switchToPreviousConversation(uint32_t conversationManagerId) override;
    // The answer is a BOOL, a four-byte integer on Windows, while the flags passed in are one-byte
    // bool. The address of a bool does not fit this parameter.
    HRESULT STDMETHODCALLTYPE isPreloadConversation(uint32_t conversationManagerId, uint32_t conversationId,
                                                    BOOL* isPreload) override;

    // Handlers are uintptr_t in the four add and remove methods, so callers must convert their
    // pointer explicitly, and the type says nothing about ownership.
    HRESULT STDMETHODCALLTYPE addConversationWindowEventHandler(uint32_t conversationManagerId,
                                                                uintptr_t eventHandler) override;
    HRESULT STDMETHODCALLTYPE removeConversationWindowEventHandler(uint32_t conversationManagerId,
                                                                   uintptr_t eventHandler) override;
    HRESULT STDMETHODCALLTYPE addStatusTabEventHandler(uint32_t conversationManagerId,
                                                       uintptr_t eventHandler) override;
    HRESULT STDMETHODCALLTYPE removeStatusTabEventHandler(uint32_t conversationManagerId,
                                                          uintptr_t eventHandler) override;
    HRESULT STDMETHODCALLTYPE setConversationAreaHandle(uint32_t conversationManagerId, intptr_t value,
                                                        intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE switchToConversationById(uint32_t conversationManagerId, uint32_t conversationId,
                                                       bool flag) override;
    HRESULT STDMETHODCALLTYPE closeConversation(uint32_t conversationManagerId, uint32_t conversationId) override;
    HRESULT STDMETHODCALLTYPE setChatsTabSelected(uint32_t conversationManagerId, bool selected) override;
    // Its setter setChatsTabSelected takes no counterpart to `value`, so the two signatures are
    // not mirror images.
    HRESULT STDMETHODCALLTYPE isChatsTabSelected(uint32_t conversationManagerId, intptr_t value,
                                                 BOOL* isSelected) override;
    HRESULT STDMETHODCALLTYPE updateMiniSize(uint32_t conversationManagerId, intptr_t value, intptr_t value2,
                                             intptr_t value3) override;
    HRESULT STDMETHODCALLTYPE PreLogOut(uint32_t conversationManagerId, bool flag) override;

    // Supplied by the derived runtime object. It is public, so code that holds only this class can
    // reach the runtime without knowing the derived type.
    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    // Keeps outside code from destroying the object through this class, which is only one base of
    // a larger object.
    ~IOrvaneIntegratedConversationWindowImpl() = default;
};

// The method table: every method is routed by its first argument. The event
// classes (IOrvaneIntegratedConversationWindowNamespace::addConversationPaneEvent,
// ...) are aliases of the engine's one event template; the six queries with an
// out-pointer are never queued, and the engine refuses to build an event for
// them.
namespace IOrvaneIntegratedConversationWindowNamespace {
// Opens the table and gives it the interface and the .cpp path without extension. The namespace
// keeps these Spec names apart from those of other interfaces, so two interfaces may have methods
// of the same name.
OMBRIX_FACADE_INTERFACE(IOrvaneIntegratedConversationWindow,
                        "ombrix-host/impl/facade/iorvaneintegratedconversationwindowimpl");

//                   method                                routing  name                   qualified  rules
OMBRIX_FACADE_ROUTED(addConversationPane,                  0,       conversationManagerId, 1,         nullptr);
// The qualified number is a zero-based argument position. Here 1 selects statusIconId, as 1
// selects paneId in the pane rows; -1 points at no argument.
OMBRIX_FACADE_ROUTED(addTabStatusIcon,                     0,       conversationManagerId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(removeTabStatusIcon,                  0,       conversationManagerId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(changeConversationPanePreferredSize,  0,       conversationManagerId, 1,         nullptr);
// conversationId is at position 1, yet the row has -1. The same holds for the other rows whose
// methods take a conversationId, so the column follows the kind of ID and not merely the presence
// of a second one.
OMBRIX_FACADE_ROUTED(notifyConversation,                   0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(removeConversationPane,               0,       conversationManagerId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(switchToConversation,                 0,       conversationManagerId, 1,         nullptr);
// The one row with 2: position 0 is the manager ID, 1 is value and 2 is popoutWindowId. Copying
// the 1 from a neighbouring row would select value, an intptr_t, instead of the window ID.
OMBRIX_FACADE_ROUTED(requestPopoutWindow,                  0,       conversationManagerId, 2,         nullptr);
// No pane, icon or pop-out window ID appears among this method's arguments, so the qualified
// column is -1; routing still uses argument 0.
OMBRIX_FACADE_ROUTED(showToolbar,                          0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(hideToolbar,                          0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(minimizeWindow,                       0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(restoreWindow,                        0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(minimizeAllWindows,                   0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(restoreAllWindows,                    0,       conversationManagerId, -1,        nullptr);
// A query uses the same ROUTED macro as a command. What sets it apart is the raw out-pointer in
// its signature, not anything in its row, so a new query needs no special entry here.
OMBRIX_FACADE_ROUTED(getConversationWindowState,           0,       conversationManagerId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(setPaneActive,                        0,       conversationManagerId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(setConversationWindowAlwaysOnTop,     0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(getHwndForConversation,               0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(getHwndForPoppedOutConversation,      0,       conversationManagerId, -1,        nullptr);
// Its result is a shared_ptr and not a raw out-pointer, so for -1 this row follows the queued path
// of the commands.
OMBRIX_FACADE_ROUTED(getActiveConversationsIds,            0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(getCurrentConversationId,             0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(switchToNextConversation,             0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(switchToPreviousConversation,         0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(isPreloadConversation,                0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(addConversationWindowEventHandler,    0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(removeConversationWindowEventHandler, 0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(addStatusTabEventHandler,             0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(removeStatusTabEventHandler,          0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(setConversationAreaHandle,            0,       conversationManagerId, -1,        nullptr);
// Differs from the switchToConversation row only in name and in -1 for the qualified position,
// because its second argument is a conversationId and not a paneId.
OMBRIX_FACADE_ROUTED(switchToConversationById,             0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(closeConversation,                    0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(setChatsTabSelected,                  0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(isChatsTabSelected,                   0,       conversationManagerId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(updateMiniSize,                       0,       conversationManagerId, -1,        nullptr);
// The method name is used as spelled, capitals included, so the .cpp refers to PreLogOutSpec;
// respelling it in one place alone breaks the build.
OMBRIX_FACADE_ROUTED(PreLogOut,                            0,       conversationManagerId, -1,        nullptr);
}  // namespace IOrvaneIntegratedConversationWindowNamespace
