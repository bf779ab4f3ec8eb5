/*
 * Turns a message box into a hook call on the asking thread that another thread can cancel. Each
 * MessageBoxW registers a Session under its thread id; PostThreadMessageW cancels the Session it
 * finds there or leaves a pending quit for the thread's next prompt. The registry lock is released
 * before the hook runs, so a waiting hook does not hold up other threads.
 */
#include "orvaneutils/messagebox.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <map>
#include <memory>
#include <set>

#include "orvaneutils/lock.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"

namespace {

QELLoggerHandle promptLogger()
{
    static QELLoggerHandle logger = QELLogger_getLogger("orvaneutils-Prompt");
    return logger;
}

struct Session {
    orvaneutils::Lock lock;
    orvaneutils::ConditionVariable cancelled;
    bool quit OMBRIX_GUARDED_BY(lock) = false;

    // Sets the flag under the lock, so a waiter that has just read it as false cannot miss the
    // notification.
    void cancel()
    {
        {
            orvaneutils::LockGuard guard(lock);
            quit = true;
        }
        cancelled.notify_all();
    }
    bool isCancelled()
    {
        orvaneutils::LockGuard guard(lock);
        return quit;
    }
    bool waitFor(std::chrono::milliseconds timeout)
    {
        orvaneutils::UniqueLock held(lock);
        // The deadline is fixed once, so spurious wakeups do not lengthen the wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!quit)
            if (cancelled.wait_until(held, deadline) == std::cv_status::timeout) break;
        return quit;
    }
};

struct Prompts {
    orvaneutils::Lock lock;
    orvaneutils::PromptHook hook OMBRIX_GUARDED_BY(lock);
    // Shared ownership keeps a Session alive for a canceller after its prompt has left the map.
    std::map<DWORD, std::shared_ptr<Session>> open OMBRIX_GUARDED_BY(lock);
    std::set<DWORD> pendingQuits OMBRIX_GUARDED_BY(lock);
};

Prompts& prompts()
{
    static Prompts* p = new Prompts;
    return *p;
}

int defaultAnswer(const orvaneutils::PromptRequest& request)
{
    QELLog(promptLogger(), 3, __FILE__, __LINE__, "MessageBoxW",
           (L"No prompt hook is set; answering No to: " + request.caption + L": " + request.text).c_str());
    // The low four bits select the buttons: MB_YESNO | MB_ICONEXCLAMATION is 0x34, which masks to
    // 4 and gives IDNO.
    switch (request.style & 0xF) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

bool threadIsAlive(DWORD threadId)
{
    // Signal 0 delivers nothing; the call only tests whether the thread exists in this process.
    return ::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(threadId), 0) == 0;
}

}  // namespace

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    DWORD self = RYXCoreUtils::ThreadUtils::getCurrentThreadId();
    Prompts& p = prompts();
    auto session = std::make_shared<Session>();
    orvaneutils::PromptHook hook;
    {
        orvaneutils::LockGuard lock(p.lock);
        // Taking the pending quit and registering the session happen under one lock, so a quit
        // posted at this moment lands in one place or the other and is not lost.
        if (p.pendingQuits.erase(self) > 0) return 0;
        p.open[self] = session;
        hook = p.hook;
    }
    orvaneutils::PromptRequest request;
    request.owner = owner;
    request.text = text ? text : L"";
    request.caption = caption ? caption : L"";
    request.style = type;
    request.threadId = self;
    request.isCancelled = [session] { return session->isCancelled(); };
    request.waitForCancel = [session](std::chrono::milliseconds timeout) { return session->waitFor(timeout); };

    int answer;
    try {
        answer = hook ? hook(request) : defaultAnswer(request);
    } catch (const std::exception& e) {
        QELLog(promptLogger(), 2, __FILE__, __LINE__, "MessageBoxW",
               (std::string("The prompt hook threw; answering No: ") + e.what()).c_str());
        answer = IDNO;
    } catch (...) {
        QELLog(promptLogger(), 2, __FILE__, __LINE__, "MessageBoxW", "The prompt hook threw; answering No");
        answer = IDNO;
    }
    {
        orvaneutils::LockGuard lock(p.lock);
        p.open.erase(self);
    }
    // A quit outranks the hook's answer, even one that arrived while the hook was returning.
    return session->isCancelled() ? 0 : answer;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM, LPARAM)
{
    if (message != WM_QUIT) {
        errno = EINVAL;
        return FALSE;
    }
    Prompts& p = prompts();
    std::shared_ptr<Session> session;
    {
        orvaneutils::LockGuard lock(p.lock);
        auto it = p.open.find(threadId);
        if (it != p.open.end()) {
            session = it->second;
        } else if (threadId != 0 && threadIsAlive(threadId)) {
            p.pendingQuits.insert(threadId);
            return TRUE;
        } else {
            errno = ESRCH;
            return FALSE;
        }
    }
    // Runs outside the registry lock; the shared pointer keeps the session valid if the prompt
    // closes meanwhile.
    session->cancel();
    return TRUE;
}

namespace orvaneutils {

void Prompt::setHook(PromptHook hook)
{
    Prompts& p = prompts();
    orvaneutils::LockGuard lock(p.lock);
    p.hook = std::move(hook);
}

bool Prompt::isShowing(DWORD threadId)
{
    Prompts& p = prompts();
    orvaneutils::LockGuard lock(p.lock);
    return p.open.count(threadId) > 0;
}

void Prompt::discardQuit(DWORD threadId)
{
    Prompts& p = prompts();
    orvaneutils::LockGuard lock(p.lock);
    p.pendingQuits.erase(threadId);
}

}  // namespace orvaneutils
