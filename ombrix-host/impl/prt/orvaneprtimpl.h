// The problem-report launcher: keeps the settings file "OrvanePRT.ini" in the
// per-user private folder (orvaneutils::FileUtils::getUserTempDirectory),
// starts the problem-report tool beside the executable, and owns the crash
// and error handlers that turn every abnormal end of the process into one
// report.
//
// Ownership: always held through std::shared_ptr. While its crash handlers are
// installed, the process-wide list of installed objects holds it too; that
// list is never destroyed, so neither the exit of the process nor another
// thread's static destruction takes the object away from a crash.
// removeCrashHandlers (the host object's teardown) takes it off the list.
//
// Several objects may be installed at once (one per host object): the one
// installed last reports the crashes; when it is removed, the one before it
// does again, and when the last one goes, the handlers in force before the
// first are put back.
//
// Threads: see OrvanePrt. The flags that other threads write are atomics; the
// settings path, the settings kept for the fresh file and every write to the
// file are guarded by one lock. The crash path never takes a lock: it uses
// only what installCrashHandlers and the constructor prepared (the launch
// plan, the writer's reserved buffers, the preformatted log records) and
// async-signal-safe calls, and allocates nothing. It claims the settings file
// for good before it writes, waiting a bounded time for an ordinary writer at
// work to finish.
//
// Handlers installed: sigaction with SA_SIGINFO | SA_ONSTACK for SIGSEGV,
// SIGBUS, SIGFPE, SIGILL and SIGABRT (abort); std::set_new_handler (a failed
// allocation); std::set_terminate (pure virtual calls and uncaught
// exceptions). Only the first crashing thread reports; the others wait up to
// 60 s. After the report the signal's default action is restored and the
// signal raised again, so the process ends as it would have.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "impl/prt/orvaneprt.h"
#include "orvaneutils/lock.h"
#include "orvaneutils/processutils.h"
#include "qel/qellogger.h"
#include "ombrix-host/hostexport.h"

namespace prt {
struct CrashLaunchPlan;
struct CrashRecords;
}

// What a crash hands the report: the signal's record and the thread's context
// at the fault (the exception-pointers record of this platform).
struct ExceptionPointers {
    const siginfo_t* ExceptionRecord;
    const ucontext_t* ContextRecord;
};

class OMBRIX_HOST_API OrvanePrtImpl : public OrvanePrt,
                                                             public std::enable_shared_from_this<OrvanePrtImpl> {
public:
    // `logger` receives every record of the launcher and of the crash handlers.
    explicit OrvanePrtImpl(QELLoggerHandle logger);
    ~OrvanePrtImpl() override;
    OrvanePrtImpl(const OrvanePrtImpl&) = delete;
    OrvanePrtImpl& operator=(const OrvanePrtImpl&) = delete;

    // OrvanePrt
    void startOrvanePrtBecauseOfUIHang() override;
    void installCrashHandlers() override;
    void DoInitliazePRT() override;
    std::shared_ptr<void> announceSetUp() override;
    void waitForSetUp() override;
    void holdSetUp() override;
    void releaseSetUp() override;
    void removeCrashHandlers() override;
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
    // The object that reports crashes now, if any.
    static std::shared_ptr<OrvanePrtImpl> installedInstance();
    // Removes the crash handlers of every installed object. For tests.
    static void releaseInstalledInstance();

private:
    friend struct OrvanePrtCrashAccess;
    struct SetUpCount;
    class FileTurn;

    void setPRTConfigLocked(const std::wstring& section, const std::wstring& key, const std::wstring& value)
        OMBRIX_REQUIRES(m_fileLock);
    bool admitSettingLocked(const std::wstring& section, const std::wstring& key, const std::wstring& value)
        OMBRIX_REQUIRES(m_fileLock);
    void writeSettingLocked(const std::wstring& section, const std::wstring& key, const std::wstring& value)
        OMBRIX_REQUIRES(m_fileLock);
    void initializePathsLocked() OMBRIX_REQUIRES(m_fileLock);
    void createIniFileLocked() OMBRIX_REQUIRES(m_fileLock);
    void logDebug(const char* function, const std::wstring& text) const;
    // Process-wide: puts this object at the top of the installed list.
    void installHandlers();
    // Process-wide: takes this object off the installed list.
    void uninstallHandlers();
    // The crash path's startOrvanePrt: only what was prepared.
    void reportCrash(const ExceptionPointers* record);
    // The crash path's hold on the settings file; true when no ordinary writer
    // was cut off in the middle, so the settings kept for the file may be read.
    bool claimFileForCrash() const;
    void writeKeptSettingsForCrash() const OMBRIX_NO_THREAD_SAFETY_ANALYSIS;

    QELLoggerHandle m_logger;
    std::atomic<bool> m_bCrash{false};
    std::atomic<int32_t> m_eTriggerSrc{0};
    std::atomic<bool> m_bUIHang{false};
    std::atomic<bool> m_bSuppress{false};
    std::atomic<bool> m_bSignOut{false};
    std::atomic<bool> m_bExit{false};
    std::atomic<uint32_t> m_dwInitTick{0};
    std::atomic<bool> m_bInstalled{false};
    std::atomic<bool> m_bEnablePRT{true};
    // Set when the host lets go; nothing is installed or set up afterwards.
    std::atomic<bool> m_bRemoved{false};
    // The set-up has begun to start the file afresh (it does so once).
    std::atomic<bool> m_bFileStarted{false};
    // The file holds this process's settings: setters write into it.
    std::atomic<bool> m_bFileMade{false};

    // Serialises installCrashHandlers, DoInitliazePRT's installation and
    // removeCrashHandlers.
    orvaneutils::Lock m_installLock;
    // Filled by installCrashHandlers before the handlers go in; read by the
    // crash path.
    std::unique_ptr<prt::CrashLaunchPlan> m_plan;
    std::unique_ptr<prt::CrashRecords> m_records;  // made by the constructor

    mutable orvaneutils::Lock m_fileLock;
    std::wstring m_strIniPath OMBRIX_GUARDED_BY(m_fileLock);
    // Settings given before the file was made, in order.
    std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> m_pendingSettings OMBRIX_GUARDED_BY(m_fileLock);
    // Every (section, key) the file holds or will hold, lower case and
    // trimmed as the writer compares them: what the bounds count.
    std::set<std::pair<std::wstring, std::wstring>> m_fileKeys OMBRIX_GUARDED_BY(m_fileLock);
    // The thread of the ordinary writer at work on the file (0: none), and
    // whether a crash has claimed the file for good (see FileTurn).
    mutable std::atomic<uint32_t> m_fileWriter{0};
    mutable std::atomic<bool> m_fileClaimedByCrash{false};

    std::shared_ptr<SetUpCount> m_setUp;
};
