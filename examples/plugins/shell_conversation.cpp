// The shell's conversation window: it shows the panes other plug-ins add and
// answers questions about the conversation that is in front.
#include "ombrix/iorvaneintegratedconversationwindow.h"
#include "sampleplugin.h"

namespace {

// Answers for a conversation window that has exactly one conversation, whose number is fixed here.
// Both the question for the current conversation and the one for the active conversations draw on
// this constant, so the two answers always agree. Adding or removing a pane only prints a line: no
// pane list is kept, and neither call depends on the other having come first. The remaining calls
// return S_OK and do nothing else.
constexpr uint32_t kCurrentConversation = 42;

// The plug-in owns this part and deletes it with its other parts. AddRef and Release go to the
// plug-in's own count, so a caller that holds this interface keeps the whole plug-in alive, and
// the part must not be deleted through Release.
class ShellConversation final : public sample::PartOf<IOrvaneIntegratedConversationWindow> {
public:
    // The IID has to belong to the interface named in PartOf. query compares the requested ID with
    // it and then returns this object cast to that interface, so a mismatch would give callers a
    // pointer of the wrong type.
    explicit ShellConversation(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneIntegratedConversationWindow) {}

    HRESULT STDMETHODCALLTYPE addConversationPane(uint32_t, uint32_t paneId, intptr_t,
                                                  ConversationPaneDescriptor layout, intptr_t) override
    {
        // The first two words of the layout are printed as a size: 320 and 200 give "320x200".
        say("shows conversation pane %08X (%ux%u)", paneId, layout.words[0], layout.words[1]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE removeConversationPane(uint32_t, uint32_t paneId, intptr_t, bool) override
    {
        // The ID is printed in the same eight-digit hex form as when the pane was added, so the
        // two lines can be matched; pane 1 reads 00000001 in both.
        say("removes conversation pane %08X", paneId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getCurrentConversationId(uint32_t, uint32_t* currentConversationId) override
    {
        // A null pointer is skipped and the result is still S_OK, so the return value does not
        // tell whether the number was written.
        if (currentConversationId) *currentConversationId = kCurrentConversation;
        return S_OK;
    }

    // The rest of the window is not drawn by the sample.
    HRESULT STDMETHODCALLTYPE addTabStatusIcon(uint32_t, uint32_t, const wchar_t*, intptr_t, intptr_t, intptr_t,
                                               intptr_t, intptr_t, bool) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE removeTabStatusIcon(uint32_t, uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE changeConversationPanePreferredSize(uint32_t, uint32_t, intptr_t, intptr_t,
                                                                  intptr_t) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE notifyConversation(uint32_t, uint32_t, const wchar_t*, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE switchToConversation(uint32_t, uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE requestPopoutWindow(uint32_t, intptr_t, uint32_t, ConversationPaneDescriptor, intptr_t,
                                                  intptr_t, const wchar_t*, bool, const wchar_t*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE showToolbar(uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE hideToolbar(uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE minimizeWindow(uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE restoreWindow(uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE minimizeAllWindows(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE restoreAllWindows(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getConversationWindowState(uint32_t, uint32_t, int32_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setPaneActive(uint32_t, uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setConversationWindowAlwaysOnTop(uint32_t, intptr_t, bool, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getHwndForConversation(uint32_t, uint32_t, HWND*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getHwndForPoppedOutConversation(uint32_t, uint32_t, HWND*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getActiveConversationsIds(uint32_t, std::shared_ptr<ConversationIdList> ids) override
    {
        // The list is shared with the caller, which is how the answer gets back. The number is
        // appended and nothing is cleared: an empty list becomes 42, and one holding 7 becomes 7,
        // 42.
        if (ids) ids->push_back(kCurrentConversation);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE switchToNextConversation(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE switchToPreviousConversation(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE isPreloadConversation(uint32_t, uint32_t, BOOL*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE addConversationWindowEventHandler(uint32_t, uintptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE removeConversationWindowEventHandler(uint32_t, uintptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE addStatusTabEventHandler(uint32_t, uintptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE removeStatusTabEventHandler(uint32_t, uintptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setConversationAreaHandle(uint32_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE switchToConversationById(uint32_t, uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE closeConversation(uint32_t, uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setChatsTabSelected(uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE isChatsTabSelected(uint32_t, intptr_t, BOOL*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE updateMiniSize(uint32_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreLogOut(uint32_t, bool) override { return S_OK; }
};

}  // namespace

// This static object puts the part's factory on the library's list. SamplePlugin's constructor
// walks that list once, so a factory added after the plug-in is built gets no part.
SAMPLE_PART(ShellConversation);
