#include "orvaneutils/messagebox.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>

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
    std::mutex mutex;
    std::condition_variable cancelled;
    bool quit = false;

    void cancel()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        cancelled.notify_all();
    }
    bool isCancelled()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return quit;
    }
    bool waitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cancelled.wait_for(lock, timeout, [this] { return quit; });
    }
};

struct Prompts {
    std::mutex mutex;
    orvaneutils::PromptHook hook;
    std::map<DWORD, std::shared_ptr<Session>> open;
    std::set<DWORD> pendingQuits;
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
        std::lock_guard<std::mutex> lock(p.mutex);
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
        std::lock_guard<std::mutex> lock(p.mutex);
        p.open.erase(self);
    }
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
        std::lock_guard<std::mutex> lock(p.mutex);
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
    session->cancel();
    return TRUE;
}

namespace orvaneutils {

void Prompt::setHook(PromptHook hook)
{
    Prompts& p = prompts();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.hook = std::move(hook);
}

bool Prompt::isShowing(DWORD threadId)
{
    Prompts& p = prompts();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.open.count(threadId) > 0;
}

}  // namespace orvaneutils
