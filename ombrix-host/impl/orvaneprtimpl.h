// The problem-report launcher: keeps the settings file "OrvanePRT.ini" in the
// per-user private folder (orvaneutils::FileUtils::getUserTempDirectory),
// starts the problem-report tool beside the executable, and owns the crash
// and error handlers that turn every abnormal end of the process into one
// report.
//
// Ownership: always held through std::shared_ptr. Once DoInitliazePRT has
// installed the handlers, a static reference keeps the object until the
// library's static destruction (or releaseInstalledInstance); its destructor
// then puts back the handlers that were in force before.
//
// Threads: see OrvanePrt. The flags that other threads write are atomics; the
// settings path, the settings kept for the fresh file and every write to the
// file are guarded by one mutex. The crash path never takes that mutex: it
// uses only what the set-up prepared, and async-signal-safe calls except for
// its log records.
//
// Handlers installed (once, process-wide): sigaction with SA_SIGINFO |
// SA_ONSTACK for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (abort);
// std::set_new_handler (a failed allocation); std::set_terminate (pure virtual
// calls and uncaught exceptions). Only the first crashing thread reports; the
// others wait up to 60 s. After the report the signal's default action is
// restored and the signal raised again, so the process ends as it would have.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <exception>
#include <string>
#include <tuple>
#include <vector>

#include "impl/orvaneprt.h"
#include "orvaneutils/processutils.h"
#include "qel/qellogger.h"

// What a crash hands the report: the signal's record and the thread's context
// at the fault (the exception-pointers record of this platform).
struct ExceptionPointers {
    const siginfo_t* ExceptionRecord;
    const ucontext_t* ContextRecord;
};

class __attribute__((visibility("default"))) OrvanePrtImpl : public OrvanePrt,
                                                             public std::enable_shared_from_this<OrvanePrtImpl> {
public:
    // `logger` receives every record of the launcher and of the crash handlers.
    explicit OrvanePrtImpl(QELLoggerHandle logger);
    ~OrvanePrtImpl() override;
    OrvanePrtImpl(const OrvanePrtImpl&) = delete;
    OrvanePrtImpl& operator=(const OrvanePrtImpl&) = delete;

    // OrvanePrt
    void startOrvanePrtBecauseOfUIHang() override;
    void DoInitliazePRT() override;
    void waitForSetUp() override;
    void setPRTConfig(const std::wstring& section, const std::wstring& key, const std::wstring& value) override;
    void setEnablePRT(const std::wstring& text) override;
    void StartProblemReport(int32_t mode, int32_t triggerSource) override;
    void setExit(bool exit) override { m_bExit.store(exit); }
    void setSignOut(bool signOut) override { m_bSignOut.store(signOut); }
    void setSuppress(bool suppress) override { m_bSuppress.store(suppress); }
    bool isReportingCrash() const override;

    // Sets the settings path: the private folder followed by "OrvanePRT.ini".
    void InitalizePRTRelatedFilePaths();
    // Starts a fresh settings file and writes "ProcessID".
    void createIniFile();
    // Writes the report keys and starts the tool; waits for it after a crash.
    void startOrvanePrt(const ExceptionPointers* record, int32_t mode);
    // Starts the tool for a launch with this mode; an invalid handle when it
    // could not be started.
    orvaneutils::ChildProcess launchExe(int32_t mode);
    // The tool's argument vector for such a launch now: the tool's full path,
    // then each switch.
    std::vector<std::string> toolCommandLine(int32_t mode, bool testMode) const;

    // The crash filter: reports the crash (first entry only) unless reporting
    // is suppressed or disabled; returns 1 (EXCEPTION_EXECUTE_HANDLER). With
    // no record, a hang is reported.
    static int topLevelRuntimeExpectionFilter(const ExceptionPointers* record);
    // Run-time handlers: each logs its text at level 2 and enters the crash
    // path; none returns.
    [[noreturn]] static void onNewExceptionHandler();
    [[noreturn]] static void onVirtualCallHandler();
    static void onAbortSignalCalled(int signal);

    std::wstring iniPath() const;
    bool isInstalled() const { return m_bInstalled.load(); }
    bool isEnabled() const { return m_bEnablePRT.load(); }
    int32_t triggerSource() const { return m_eTriggerSrc.load(); }
    bool isCrash() const { return m_bCrash.load(); }
    // The object whose handlers are installed, if any.
    static std::shared_ptr<OrvanePrtImpl> installedInstance();
    // Drops the static reference; the handlers go when the object does. For
    // the host's teardown and tests.
    static void releaseInstalledInstance();

private:
    friend struct OrvanePrtCrashAccess;

    void setPRTConfigLocked(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    void initializePathsLocked();
    void createIniFileLocked();
    void logDebug(const char* function, const std::wstring& text) const;
    void installHandlers();
    void restoreHandlers();
    // The crash path's startOrvanePrt: only what the set-up prepared.
    void reportCrash(const ExceptionPointers* record);

    QELLoggerHandle m_logger;
    std::atomic<bool> m_bCrash{false};
    std::atomic<int32_t> m_eTriggerSrc{0};
    std::atomic<bool> m_bUIHang{false};
    std::atomic<bool> m_bSuppress{false};
    std::atomic<bool> m_bSignOut{false};
    std::atomic<bool> m_bExit{false};
    std::atomic<uint32_t> m_dwInitTick{0};
    std::wstring m_strIniPath;  // guarded by m_fileMutex
    std::atomic<bool> m_bInstalled{false};
    std::atomic<bool> m_bEnablePRT{true};
    std::terminate_handler m_pfnOldTerminate = nullptr;  // also carries pure virtual calls
    std::new_handler m_pfnOldNewHandler = nullptr;
    struct sigaction m_oldActions[5];
    bool m_handlersInstalled = false;

    mutable std::mutex m_fileMutex;
    // Settings given before the file existed, in order; guarded by m_fileMutex.
    std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> m_pendingSettings;

    std::mutex m_setUpMutex;
    std::condition_variable m_setUpDone;
    int m_setUpRunning = 0;
};
