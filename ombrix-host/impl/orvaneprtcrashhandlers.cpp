// The crash and error handlers of OrvanePrtImpl and the crash path they share.
//
// The crash path runs on the crashing thread, often inside a signal handler.
// It uses only what DoInitliazePRT prepared (the plan of prt_launchplan.h, the
// writer's reserved buffers) and async-signal-safe calls, with one exception:
// the log records the system defines, which go through the ordinary logger.

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <string>

#include "impl/internal/prt_launchplan.h"
#include "impl/orvaneprtimpl.h"
#include "orvaneutils/logger.h"
#include "orvaneutils/privateprofile.h"
#include "orvaneutils/stringutils.h"

namespace {

// The index ties each signal to its slot in m_oldActions: installHandlers saves the earlier action
// under i and restoreHandlers puts it back from the same i. A change of this list must be made in
// both loops and in that array too.
constexpr int kCrashSignals[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kExceptionExecuteHandler = 1;
constexpr unsigned kSecondCrashWaitSeconds = 60;
// How long exit(1) after a confirmed hang may take before the process ends
// regardless: static destruction can block behind the hung UI thread.
constexpr unsigned kExitFallbackSeconds = 3;

std::mutex s_instanceMutex;
std::shared_ptr<OrvanePrtImpl> s_instance;          // keeps the installed object alive
// A signal handler can load this atomic where it could not take s_instanceMutex, which the
// interrupted thread may hold. It owns nothing; s_instance does. Null means that no object is
// installed.
std::atomic<OrvanePrtImpl*> s_installed{nullptr};   // what the handlers read
// Set by the first entry that reports and not cleared again here, so that later crashes wait
// instead of starting a second report.
std::atomic<bool> s_inFilter{false};
// Zero until a report begins. No thread has the id 0, so until then the handlers' comparison with
// the current thread lets every crash through.
std::atomic<pid_t> s_reportingThread{0};
const QELLoggerHandle s_hostLogger = QELLogger_getLogger("Ombrix");

pid_t currentThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void sleepSeconds(unsigned seconds)
{
    struct timespec left{static_cast<time_t>(seconds), 0};
    // When a signal interrupts it, nanosleep stores the time still to go in left: a sleep of 60
    // seconds broken off after 20 goes on for the other 40.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// The default action comes back first, so that raise does not enter onCrashSignal again. The
// unblocking is needed because a signal stays blocked while its own handler runs; the raised one
// would merely be pending.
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

// Puts a limit on the std::exit that the caller starts next. The thread is detached because nobody
// joins it, and it calls _exit, which skips the static destructors and atexit functions that may
// be blocking. If exit is done sooner, the thread ends with the process.
void startExitFallbackTimer()
{
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return;
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    ::pthread_create(
        &thread, &attributes,
        [](void*) -> void* {
            sleepSeconds(kExitFallbackSeconds);
            ::_exit(1);
        },
        nullptr);
    ::pthread_attr_destroy(&attributes);
}

}  // namespace

// The handlers need the object's private state.
struct OrvanePrtCrashAccess {
    static QELLoggerHandle logger()
    {
        OrvanePrtImpl* prt = s_installed.load();
        return prt ? prt->m_logger : s_hostLogger;
    }

    static void logError(const char* function, const char* text)
    {
        QELLog(logger(), 2, __FILE__, __LINE__, function, text);
    }

    // The record lives in this frame and reportCrash writes its address into the settings file. It
    // stays valid while that method waits for the tool, since this function has not returned.
    static void onCrashSignal(int sig, siginfo_t* info, void* context)
    {
        // A fault of the report itself ends the process at once.
        if (s_reportingThread.load() != currentThread()) {
            if (sig == SIGABRT) OrvanePrtImpl::onAbortSignalCalled(sig);
            ExceptionPointers pointers{info, static_cast<const ucontext_t*>(context)};
            OrvanePrtImpl::topLevelRuntimeExpectionFilter(&pointers);
        }
        endWithSignal(sig);
    }

    // Enters the crash path from a run-time handler, with the thread's context
    // at this point and the access-violation code, then ends the process as
    // std::terminate would.
    [[noreturn]] static void crashFromRuntimeHandler()
    {
        // A report that itself ends in std::terminate or runs out of memory comes here on the
        // reporting thread. It skips the filter, where it would otherwise wait for itself.
        if (s_reportingThread.load() != currentThread()) {
            ucontext_t context;
            ::getcontext(&context);
            siginfo_t info{};
            info.si_signo = SIGSEGV;
            info.si_code = SI_USER;
            ExceptionPointers pointers{&info, &context};
            OrvanePrtImpl::topLevelRuntimeExpectionFilter(&pointers);
        }
        endWithSignal(SIGABRT);
    }

    static void onTerminate()
    {
        std::exception_ptr error = std::current_exception();
        // libstdc++ answers a pure virtual call with std::terminate, with no exception needed, so
        // a missing exception is taken for one. The call ends the process, and the rethrow below
        // can rely on a non-null error.
        if (!error) OrvanePrtImpl::onVirtualCallHandler();
        std::string text = "An uncaught exception has been detected!";
        try {
            // Rethrowing is how the type behind an exception_ptr is found: a std::exception adds
            // its what() to the text, anything else leaves the general sentence in place.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = std::string("An uncaught exception has been detected: ") + e.what();
        } catch (...) {
        }
        logError("OrvanePrtImpl::onTerminate", text.c_str());
        crashFromRuntimeHandler();
    }

    static void reportCrash(OrvanePrtImpl& prt, const ExceptionPointers* record) { prt.reportCrash(record); }
    // The 2 replaces the trigger source an earlier StartProblemReport may have left, and m_bCrash
    // makes reportCrash wait for the tool.
    static void setCrashState(OrvanePrtImpl& prt)
    {
        prt.m_bCrash.store(true);
        prt.m_eTriggerSrc.store(2);
    }
    static bool shouldReport(const OrvanePrtImpl& prt) { return !prt.m_bSuppress.load() && prt.m_bEnablePRT.load(); }
};

bool OrvanePrtImpl::isReportingCrash() const { return s_inFilter.load(); }

std::shared_ptr<OrvanePrtImpl> OrvanePrtImpl::installedInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    return s_instance;
}

// The reference is moved out under the lock and dropped after it. If it was the last one, the
// destructor, which restores the handlers, runs without holding s_instanceMutex.
void OrvanePrtImpl::releaseInstalledInstance()
{
    std::shared_ptr<OrvanePrtImpl> released;
    {
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        released.swap(s_instance);
    }
}

void OrvanePrtImpl::installHandlers()
{
    OrvanePrtImpl* none = nullptr;
    // One object per process can own the handlers. The pointer is set before any handler is
    // registered, so a crash during the registration already finds its object.
    if (!s_installed.compare_exchange_strong(none, this)) {
        QELLog(m_logger, 2, __FILE__, __LINE__, "OrvanePrtImpl::DoInitliazePRT",
               "The crash handlers are already installed by another problem-report object.");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        // Requires that a shared_ptr already owns this object; otherwise shared_from_this throws.
        // From here on the object lives at least until releaseInstalledInstance.
        s_instance = shared_from_this();
    }
    struct sigaction action{};
    action.sa_sigaction = &OrvanePrtCrashAccess::onCrashSignal;
    // SA_SIGINFO selects the three-argument handler. SA_ONSTACK runs it on the thread's alternate
    // stack, if it has set one up; after a stack overflow the normal stack has no room for it.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < 5; ++i) ::sigaction(kCrashSignals[i], &action, &m_oldActions[i]);
    m_pfnOldNewHandler = std::set_new_handler(&OrvanePrtImpl::onNewExceptionHandler);
    m_pfnOldTerminate = std::set_terminate(&OrvanePrtCrashAccess::onTerminate);
    m_handlersInstalled = true;
}

// An object that did not install the handlers returns at once and so cannot remove those of
// another one. The flag also makes a second call harmless.
void OrvanePrtImpl::restoreHandlers()
{
    if (!m_handlersInstalled) return;
    m_handlersInstalled = false;
    std::set_terminate(m_pfnOldTerminate);
    std::set_new_handler(m_pfnOldNewHandler);
    for (size_t i = 0; i < 5; ++i) ::sigaction(kCrashSignals[i], &m_oldActions[i], nullptr);
    OrvanePrtImpl* self = this;
    s_installed.compare_exchange_strong(self, nullptr);
}

// Decides whether a crash is reported; ending the process is left to the caller. With no installed
// object, with reporting suppressed or disabled, it does no more than log.
int OrvanePrtImpl::topLevelRuntimeExpectionFilter(const ExceptionPointers* record)
{
    OrvanePrtImpl* prt = s_installed.load();
    QELLoggerHandle logger = OrvanePrtCrashAccess::logger();
    if (QELLog_isDebugEnabled(logger))
        QELLog(logger, 5, __FILE__, __LINE__, "OrvanePrtImpl::topLevelRuntimeExpectionFilter",
               "Unhandled Orvane runtime exception has occured. Attempting to launch PRT.");
    if (prt && OrvanePrtCrashAccess::shouldReport(*prt)) {
        OrvanePrtCrashAccess::setCrashState(*prt);
        orvaneutils::Logger::UILogFlush();
        // The exchange lets exactly one thread through. A later one sleeps up to 60 seconds, and
        // if the process still exists then, it returns and its caller ends it.
        if (s_inFilter.exchange(true)) {
            // Another entry is reporting; its end ends the process.
            sleepSeconds(kSecondCrashWaitSeconds);
        } else {
            s_reportingThread.store(currentThread());
            OrvanePrtCrashAccess::reportCrash(*prt, record);
        }
    } else if (QELLog_isDebugEnabled(logger)) {
        QELLog(logger, 5, __FILE__, __LINE__, "OrvanePrtImpl::topLevelRuntimeExpectionFilter", "Failing silently.");
    }
    return kExceptionExecuteHandler;
}

// The crash-time counterpart of startOrvanePrt. It reads the prepared plan instead of m_strIniPath
// and takes no m_fileMutex, because the crashing thread may hold that lock and would then wait for
// ever.
void OrvanePrtImpl::reportCrash(const ExceptionPointers* record)
{
    const prt::CrashLaunchPlan& plan = prt::crashLaunchPlan();
    logDebug("OrvanePrtImpl::startOrvanePrt", L"Writing exception info and thread ID to .ini file.");

    // Only the first crashing thread gets here, so static buffers are enough.
    static wchar_t address[24], thread[24], eip[24], esp[24], ebp[24];
    // The value is the address of the ExceptionPointers object, not of the faulting instruction,
    // which goes under Eip. A hang passes null: the address is then "0" and the three register
    // values stay empty.
    if (record) prt::formatHex(reinterpret_cast<uintptr_t>(record), address);
    else address[0] = L'0', address[1] = 0;
    prt::formatHex(static_cast<uint32_t>(currentThread()), thread);
    eip[0] = esp[0] = ebp[0] = 0;
    if (record && record->ContextRecord) {
        const greg_t* registers = record->ContextRecord->uc_mcontext.gregs;
        prt::formatHex(static_cast<uint64_t>(registers[REG_RIP]), eip);
        prt::formatHex(static_cast<uint64_t>(registers[REG_RSP]), esp);
        prt::formatHex(static_cast<uint64_t>(registers[REG_RBP]), ebp);
    }
    const wchar_t* const keys[5] = {L"ExceptionAddress", L"ThreadId", L"Eip", L"Esp", L"Ebp"};
    const wchar_t* const values[5] = {address, thread, eip, esp, ebp};
    for (size_t i = 0; i < 5; ++i) {
        // Tested for each key, because another thread can switch reporting off while the values
        // are being written.
        if (!m_bEnablePRT.load() || !plan.hasIniPath) break;
        if (QELLog_isDebugEnabled(m_logger))
            QELLog(m_logger, 5, __FILE__, __LINE__, "OrvanePrtImpl::setPRTConfig",
                   (std::wstring(L"Setting Config:") + keys[i] + L" to 0x" + values[i]).c_str());
        orvaneutils::PrivateProfile::writeStringSignalSafe(L"Config", keys[i], values[i], plan.iniPath);
    }

    logDebug("OrvanePrtImpl::startOrvanePrt", L"Launching HalvoOrvanePrt.exe.");
    prt::ToolSwitchState state;
    state.triggerSource = m_eTriggerSrc.load();
    state.crash = m_bCrash.load();
    state.uiHang = m_bUIHang.load();
    state.signOut = m_bSignOut.load();
    state.exit = m_bExit.load();
    state.withinStartUp = prt::tickCount() - m_dwInitTick.load() < prt::kStartUpWindowMs;
    state.testMode = plan.testMode;
    state.mode = 0;
    static char trigger[32];
    // The two extra slots hold the program path and the closing null. With three switches, they
    // fill argv[1] to argv[3] and the null goes to argv[4].
    static const char* argv[prt::kMaxToolArguments + 2];
    int variant = state.triggerSource == prt::kWindowlessTriggerSource ? 1 : 0;
    argv[0] = plan.toolPath[variant];
    size_t n = prt::composeToolSwitches(state, trigger, argv + 1);
    argv[n + 1] = nullptr;
    pid_t tool = -1;
    // A variant without a prepared spawn counts as a failed launch: ENOMEM leads to the error
    // record below, and the process still ends.
    int rc = plan.spawn[variant] ? plan.spawn[variant]->spawn(argv[0], const_cast<char* const*>(argv), nullptr, &tool)
                                 : ENOMEM;
    if (rc == 0) {
        QELLog(m_logger, 4, __FILE__, __LINE__, "OrvanePrtImpl::launchExe", "Managed to launch HalvoOrvanePrt.exe.");
        // The crashed process stays in existence until the tool has exited; returning earlier
        // would let the caller end it.
        if (m_bCrash.load()) orvaneutils::PreparedSpawn::waitForExit(tool);
    } else {
        QELLog(m_logger, 2, __FILE__, __LINE__, "OrvanePrtImpl::launchExe", "Could not launch HalvoOrvanePrt.exe.");
    }
    logDebug("OrvanePrtImpl::startOrvanePrt", L"Cleaning up after the PRT tool.");
}

// Uses the crash path with no record, since no thread has faulted. Unlike the signal road it ends
// with exit code 1, and the timer must start before std::exit, which does not return.
void OrvanePrtImpl::startOrvanePrtBecauseOfUIHang()
{
    logDebug("OrvanePrtImpl::startOrvanePrtBecauseOfUIHang", L"UI hang detected, simulate crash, launching PRT.");
    m_bUIHang.store(true);
    topLevelRuntimeExpectionFilter(nullptr);
    startExitFallbackTimer();
    std::exit(1);
}

// operator new calls its handler again and again until memory is found or the handler does not
// return. This one does not return, so a failed allocation ends in a report instead of
// std::bad_alloc.
void OrvanePrtImpl::onNewExceptionHandler()
{
    OrvanePrtCrashAccess::logError("OrvanePrtImpl::onNewExceptionHandler", "new exception has been detected!");
    OrvanePrtCrashAccess::crashFromRuntimeHandler();
}

void OrvanePrtImpl::onVirtualCallHandler()
{
    OrvanePrtCrashAccess::logError("OrvanePrtImpl::onVirtualCallHandler", "Pure virtual call has been detected!");
    OrvanePrtCrashAccess::crashFromRuntimeHandler();
}

// Writes the log record and returns; onCrashSignal then goes on to the report.
void OrvanePrtImpl::onAbortSignalCalled(int)
{
    OrvanePrtCrashAccess::logError("OrvanePrtImpl::onAbortSignalCalled", "Abort has been detected!");
}
