// Questions to the user: MessageBoxW and its cancellation through
// PostThreadMessageW(WM_QUIT) to the asking thread.
//
// There is no window system here. MessageBoxW hands the question to the prompt
// hook that the host application (or a test) sets, on the calling thread, and
// returns the hook's answer. Without a hook the question is written to the log
// (logger "orvaneutils-Prompt", level 3) and answered No (IDNO; IDOK for a box
// with only OK, IDCANCEL for one with Cancel and no No), so the library never
// ends the client on its own.
//
// PostThreadMessageW(threadId, WM_QUIT, 0, 0) ends the prompt open on that
// thread as WM_QUIT ends a message box's loop on Windows: MessageBoxW then
// returns 0, whatever the hook answers afterwards. When no prompt is open on
// that thread (a live thread of this process), the quit waits for it: the next
// MessageBoxW on that thread returns 0 at once, without asking. Thread ids are
// RYXCoreUtils::ThreadUtils::getCurrentThreadId values.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "com/com.h"
#include "platform_export.h"

typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_TASKMODAL = 0x00002000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr UINT WM_QUIT = 0x0012;

// Blocks the calling thread until the hook answers or a WM_QUIT for this
// thread arrives. `owner` is kept for the hook; there are no windows.
OMBRIX_PLATFORM_API int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
// Only WM_QUIT has a meaning. FALSE with errno ESRCH for a thread that is not
// alive in this process, EINVAL for any other message. Any thread.
OMBRIX_PLATFORM_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

namespace orvaneutils {

struct PromptRequest {
    HWND owner = 0;
    std::wstring text;
    std::wstring caption;
    UINT style = 0;
    DWORD threadId = 0;
    // True once a WM_QUIT for the asking thread has arrived.
    std::function<bool()> isCancelled;
    // Waits until a WM_QUIT arrives or the time is up; true when it arrived.
    // A hook that waits for a person should wait through this.
    std::function<bool(std::chrono::milliseconds)> waitForCancel;
};

// Returns the button the user chose (IDYES, IDNO, ...).
using PromptHook = std::function<int(const PromptRequest&)>;

class OMBRIX_PLATFORM_API Prompt {
public:
    // Sets the hook for every later prompt; an empty hook restores the default.
    // Any thread.
    static void setHook(PromptHook hook);
    // Whether a prompt is open on that thread now. For tests.
    static bool isShowing(DWORD threadId);
    // Drops a WM_QUIT that waits for that thread's next prompt (one posted
    // after its prompt had closed), so that it cannot close a later question.
    // Any thread.
    static void discardQuit(DWORD threadId);
};

}  // namespace orvaneutils
