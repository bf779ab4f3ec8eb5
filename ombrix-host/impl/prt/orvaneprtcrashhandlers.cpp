// The crash and error handlers of OrvanePrtImpl and the crash path they share.
//
// The crash path runs on the crashing thread, often inside a signal handler,
// and may meet a process whose memory is gone or whose allocator is locked by
// the very fault. It uses only what was prepared before (the launch plan, the
// writer's reserved buffers, the preformatted records) and async-signal-safe
// calls; it allocates nothing and takes no lock.

#include <cxxabi.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "impl/prt/internal/prt_crashrecords.h"
#include "impl/prt/prt_launchplan.h"
#include "impl/prt/orvaneprtimpl.h"
#include "orvaneutils/logger.h"
#include "orvaneutils/privateprofile.h"

namespace {

constexpr int kCrashSignals[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kExceptionExecuteHandler = 1;
constexpr unsigned kSecondCrashWaitSeconds = 60;
// How long exit(1) after a confirmed hang may take before the process ends
// regardless: static destruction can block behind the hung UI thread.
constexpr unsigned kExitFallbackSeconds = 3;
// How long a crash waits for an ordinary writer of the settings file to
// finish its write before it writes all the same.
constexpr long kFileClaimWaitMs = 2000;

// The installed problem-report objects, the last of which reports, and the
// handlers that were in force before the first. Never destroyed: a crash, or
// a thread that runs on while the process exits, may still reach them.
struct Installed {
    orvaneutils::Lock lock;
    std::vector<std::shared_ptr<OrvanePrtImpl>> objects OMBRIX_GUARDED_BY(lock);
    // Objects removed while a crash path was running: kept to the end.
    std::vector<std::shared_ptr<OrvanePrtImpl>> keptForCrash OMBRIX_GUARDED_BY(lock);
    struct sigaction oldActions[5] OMBRIX_GUARDED_BY(lock);
    std::new_handler oldNewHandler OMBRIX_GUARDED_BY(lock) = nullptr;
    std::terminate_handler oldTerminate OMBRIX_GUARDED_BY(lock) = nullptr;
};

Installed& installed()
{
    static Installed* list = new Installed;
    return *list;
}

// What the handlers read: the object that reports now.
std::atomic<OrvanePrtImpl*> s_current{nullptr};
// Entries into the crash path so far; an object removed after the first one
// may still be in use by it and is kept.
std::atomic<int> s_crashPathEntries{0};
std::atomic<bool> s_inFilter{false};
std::atomic<pid_t> s_reportingThread{0};
std::atomic<pid_t> s_newHandlerThread{0};

pid_t currentThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void sleepFor(time_t seconds, long nanoseconds)
{
    struct timespec left{seconds, nanoseconds};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void endWithSignal(int sig)
{
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(sig, &byDefault, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // only when the signal's default is to go on
}

void exitNow(int) { ::_exit(1); }

// A timer that ends the process with exit code 1 if exit() does not: an
// alarm, since a thread cannot be started when memory is gone.
void armExitFallback()
{
    struct sigaction action{};
    action.sa_handler = &exitNow;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    ::alarm(kExitFallbackSeconds);
}

void writeIf(const qel::PreparedRecord* r, std::initializer_list<const char*> details = {})
{
    if (r) qel::writePreparedRecord(*r, details);
}

// Wide hexadecimal for the settings file and the same digits for the log.
struct HexValue {
    wchar_t wide[24];
    char narrow[24];
    void set(uint64_t value)
    {
        prt::formatHex(value, wide);
        prt::formatHex(value, narrow);
    }
    void setText(const char* text)
    {
        size_t i = 0;
        for (; text[i] && i + 1 < sizeof narrow; ++i) {
            narrow[i] = text[i];
            wide[i] = static_cast<wchar_t>(text[i]);
        }
        narrow[i] = 0;
        wide[i] = 0;
    }
};

}  // namespace

// The handlers need the object's private state.
struct OrvanePrtCrashAccess {
    // The object that reports now. Counts the crash path in first, so that an
    // object removed from here on is kept for it.
    static OrvanePrtImpl* enterCrashPath()
    {
        s_crashPathEntries.fetch_add(1);
        return s_current.load();
    }

    static const prt::CrashRecords* records(const OrvanePrtImpl* prt) { return prt ? prt->m_records.get() : nullptr; }

    static void onCrashSignal(int sig, siginfo_t* info, void* context)
    {
        // A fault of the report itself ends the process at once.
        if (s_reportingThread.load() != currentThread()) {
            if (sig == SIGABRT) OrvanePrtImpl::onAbortSignalCalled(sig);
            ExceptionPointers pointers{info, static_cast<const ucontext_t*>(context)};
            OrvanePrtImpl* prt = enterCrashPath();
            filter(prt, prt, &pointers);
        }
        endWithSignal(sig);
    }

    // Enters the crash path from a run-time handler, with the thread's context
    // at this point and the access-violation code, then ends the process as
    // std::terminate would.
    [[noreturn]] static void crashFromRuntimeHandler(OrvanePrtImpl* prt)
    {
        if (s_reportingThread.load() != currentThread()) {
            ucontext_t context;
            ::getcontext(&context);
            siginfo_t info{};
            info.si_signo = SIGSEGV;
            info.si_code = SI_USER;
            ExceptionPointers pointers{&info, &context};
            filter(prt, prt, &pointers);
        }
        endWithSignal(SIGABRT);
    }

    static void onTerminate()
    {
        OrvanePrtImpl* prt = enterCrashPath();
        if (!abi::__cxa_current_exception_type()) OrvanePrtImpl::onVirtualCallHandler();
        const prt::CrashRecords* log = records(prt);
        // Rethrowing the exception being handled takes no copy of it (as
        // std::rethrow_exception would), so nothing is allocated.
        try {
            throw;
        } catch (const std::exception& e) {
            writeIf(log ? &log->uncaught : nullptr, {": ", e.what()});
        } catch (...) {
            writeIf(log ? &log->uncaught : nullptr, {"!"});
        }
        crashFromRuntimeHandler(prt);
    }

    // `reporter`: the object whose report this is, if any; `logVia`: whose
    // records are written.
    static int filter(OrvanePrtImpl* reporter, const OrvanePrtImpl* logVia, const ExceptionPointers* exception)
    {
        const prt::CrashRecords* log = records(logVia);
        writeIf(log ? &log->filterEntered : nullptr);
        if (reporter && !reporter->m_bSuppress.load() && reporter->m_bEnablePRT.load()) {
            reporter->m_bCrash.store(true);
            reporter->m_eTriggerSrc.store(2);
            prt::releaseCrashHeadroom();
            orvaneutils::Logger::UILogFlush();
            if (s_inFilter.exchange(true)) {
                // Another entry is reporting; its end ends the process.
                sleepFor(kSecondCrashWaitSeconds, 0);
            } else {
                s_reportingThread.store(currentThread());
                reporter->reportCrash(exception);
            }
        } else {
            writeIf(log ? &log->failingSilently : nullptr);
        }
        return kExceptionExecuteHandler;
    }
};

bool OrvanePrtImpl::isReportingCrash() const { return s_inFilter.load(); }

std::shared_ptr<OrvanePrtImpl> OrvanePrtImpl::installedInstance()
{
    Installed& in = installed();
    orvaneutils::LockGuard lock(in.lock);
    return in.objects.empty() ? nullptr : in.objects.back();
}

void OrvanePrtImpl::releaseInstalledInstance()
{
    std::vector<std::shared_ptr<OrvanePrtImpl>> all;
    {
        Installed& in = installed();
        orvaneutils::LockGuard lock(in.lock);
        all = in.objects;
    }
    for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)->removeCrashHandlers();
}

void OrvanePrtImpl::installHandlers()
{
    Installed& in = installed();
    orvaneutils::LockGuard lock(in.lock);
    in.objects.push_back(shared_from_this());
    s_current.store(this);
    if (in.objects.size() > 1) return;  // the handlers are in force already
    struct sigaction action{};
    action.sa_sigaction = &OrvanePrtCrashAccess::onCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < 5; ++i) ::sigaction(kCrashSignals[i], &action, &in.oldActions[i]);
    in.oldNewHandler = std::set_new_handler(&OrvanePrtImpl::onNewExceptionHandler);
    in.oldTerminate = std::set_terminate(&OrvanePrtCrashAccess::onTerminate);
}

// The caller holds a reference to this object.
void OrvanePrtImpl::uninstallHandlers()
{
    Installed& in = installed();
    std::shared_ptr<OrvanePrtImpl> self;  // let go after the lock
    orvaneutils::LockGuard lock(in.lock);
    for (auto it = in.objects.begin(); it != in.objects.end(); ++it) {
        if (it->get() == this) {
            self = std::move(*it);
            in.objects.erase(it);
            break;
        }
    }
    if (!self) return;
    s_current.store(in.objects.empty() ? nullptr : in.objects.back().get());
    if (in.objects.empty()) {
        std::set_terminate(in.oldTerminate);
        std::set_new_handler(in.oldNewHandler);
        for (size_t i = 0; i < 5; ++i) ::sigaction(kCrashSignals[i], &in.oldActions[i], nullptr);
    }
    if (s_crashPathEntries.load() > 0) in.keptForCrash.push_back(self);
}

int OrvanePrtImpl::topLevelRuntimeExpectionFilter(const ExceptionPointers* record)
{
    OrvanePrtImpl* prt = OrvanePrtCrashAccess::enterCrashPath();
    return OrvanePrtCrashAccess::filter(prt, prt, record);
}

bool OrvanePrtImpl::claimFileForCrash() const
{
    m_fileClaimedByCrash.store(true);
    const uint32_t self = static_cast<uint32_t>(currentThread());
    for (long waited = 0;; ++waited) {
        uint32_t writer = m_fileWriter.load();
        if (writer == 0) return true;
        // The crash came in the middle of this thread's own write, or a writer
        // does not finish: what it was working on cannot be trusted.
        if (writer == self || waited >= kFileClaimWaitMs) return false;
        sleepFor(0, 1000000);
    }
}

// Read without the lock: the crash has claimed the file, so no ordinary
// writer touches the kept settings any more (claimFileForCrash).
void OrvanePrtImpl::writeKeptSettingsForCrash() const
{
    for (const auto& [section, key, value] : m_pendingSettings)
        orvaneutils::PrivateProfile::writeStringSignalSafe(section.c_str(), key.c_str(), value.c_str(),
                                                           m_plan->iniPath);
}

void OrvanePrtImpl::reportCrash(const ExceptionPointers* exception)
{
    const prt::CrashRecords& log = *m_records;
    const prt::CrashLaunchPlan* plan = m_plan.get();
    qel::writePreparedRecord(log.writingCrashKeys);

    HexValue values[5];
    if (exception) values[0].set(reinterpret_cast<uintptr_t>(exception));
    else values[0].setText("0");
    values[1].set(static_cast<uint32_t>(currentThread()));
    values[2].setText("");
    values[3].setText("");
    values[4].setText("");
    if (exception && exception->ContextRecord) {
        const greg_t* registers = exception->ContextRecord->uc_mcontext.gregs;
        values[2].set(static_cast<uint64_t>(registers[REG_RIP]));
        values[3].set(static_cast<uint64_t>(registers[REG_RSP]));
        values[4].set(static_cast<uint64_t>(registers[REG_RBP]));
    }
    static const wchar_t* const keys[5] = {L"ExceptionAddress", L"ThreadId", L"Eip", L"Esp", L"Ebp"};
    static const char* const narrowKeys[5] = {"ExceptionAddress", "ThreadId", "Eip", "Esp", "Ebp"};
    if (m_bEnablePRT.load() && plan && plan->hasIniPath) {
        bool undisturbed = claimFileForCrash();
        if (!m_bFileMade.load()) {
            // The set-up has not made this run's file yet: the crash does,
            // with what the host has given so far.
            ::unlink(plan->iniPath);
            HexValue processId;
            processId.set(static_cast<uint32_t>(::getpid()));
            orvaneutils::PrivateProfile::writeStringSignalSafe(L"Config", L"ProcessID", processId.wide, plan->iniPath);
            if (undisturbed) writeKeptSettingsForCrash();
        }
        for (size_t i = 0; i < 5; ++i) {
            qel::writePreparedRecord(log.settingKey, {narrowKeys[i], " to 0x", values[i].narrow});
            orvaneutils::PrivateProfile::writeStringSignalSafe(L"Config", keys[i], values[i].wide, plan->iniPath);
        }
    }

    qel::writePreparedRecord(log.launching);
    prt::ToolSwitchState state;
    state.triggerSource = m_eTriggerSrc.load();
    state.crash = m_bCrash.load();
    state.uiHang = m_bUIHang.load();
    state.signOut = m_bSignOut.load();
    state.exit = m_bExit.load();
    state.withinStartUp = prt::tickCount() - m_dwInitTick.load() < prt::kStartUpWindowMs;
    state.testMode = plan && plan->testMode;
    state.mode = 0;
    char trigger[32];
    const char* argv[prt::kMaxToolArguments + 2];
    int variant = state.triggerSource == prt::kWindowlessTriggerSource ? 1 : 0;
    argv[0] = plan ? plan->toolPath[variant] : "";
    size_t n = prt::composeToolSwitches(state, trigger, argv + 1);
    argv[n + 1] = nullptr;
    pid_t tool = -1;
    int rc = plan && plan->spawn[variant]
                 ? plan->spawn[variant]->spawn(argv[0], const_cast<char* const*>(argv), nullptr, &tool)
                 : ENOMEM;
    if (rc == 0) {
        qel::writePreparedRecord(log.launched);
        if (m_bCrash.load()) orvaneutils::PreparedSpawn::waitForExit(tool);
    } else {
        qel::writePreparedRecord(log.notLaunched);
        qel::writePreparedRecord(log.notLaunchedWhy, {argv[0], " could not be started: ", ::strerrordesc_np(rc)});
    }
    qel::writePreparedRecord(log.cleaningUp);
}

void OrvanePrtImpl::startOrvanePrtBecauseOfUIHang()
{
    OrvanePrtCrashAccess::enterCrashPath();
    qel::writePreparedRecord(m_records->uiHang);
    m_bUIHang.store(true);
    // The hang is this object's host's: it reports, when its handlers are in force.
    OrvanePrtCrashAccess::filter(m_bInstalled.load() ? this : nullptr, this, nullptr);
    armExitFallback();
    std::exit(1);
}

void OrvanePrtImpl::onNewExceptionHandler()
{
    // An allocation that fails on this handler's own way gets no second round.
    pid_t self = currentThread(), none = 0;
    if (!s_newHandlerThread.compare_exchange_strong(none, self) && none == self) endWithSignal(SIGABRT);
    OrvanePrtImpl* prt = OrvanePrtCrashAccess::enterCrashPath();
    if (prt) qel::writePreparedRecord(prt->m_records->newHandler);
    OrvanePrtCrashAccess::crashFromRuntimeHandler(prt);
}

void OrvanePrtImpl::onVirtualCallHandler()
{
    OrvanePrtImpl* prt = OrvanePrtCrashAccess::enterCrashPath();
    if (prt) qel::writePreparedRecord(prt->m_records->pureVirtual);
    OrvanePrtCrashAccess::crashFromRuntimeHandler(prt);
}

void OrvanePrtImpl::onAbortSignalCalled(int)
{
    OrvanePrtImpl* prt = OrvanePrtCrashAccess::enterCrashPath();
    if (prt) qel::writePreparedRecord(prt->m_records->abortSignal);
}
