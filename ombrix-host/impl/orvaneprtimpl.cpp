/*
 * Keeps the settings file of the problem-report tool and launches the tool on request, while a
 * crash uses a launch prepared here in advance. DoInitliazePRT chooses the file's path, creates
 * the file, writes the settings collected so far, prepares the crash launch and installs the
 * handlers last. Until a path is known, setPRTConfig keeps its values in m_pendingSettings;
 * afterwards it writes them straight to the file. m_fileMutex guards the path, that list and the
 * file, and methods whose names end in Locked expect the caller to hold it. StartProblemReport
 * writes the calling thread's data and then starts the tool with switches built from the shared
 * atomic flags.
 */
#include "impl/orvaneprtimpl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "impl/internal/prt_launchplan.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/keystate.h"
#include "orvaneutils/privateprofile.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "ryx/ryxcoreutils.h"
#include "ryx/threadutils.h"

namespace {

const wchar_t* const kIniFileName = L"OrvanePRT.ini";

std::wstring hex(uint64_t value)
{
    // A 64-bit value has at most 16 hex digits, so 24 characters leave room for the terminator.
    wchar_t digits[24];
    prt::formatHex(value, digits);
    return digits;
}

// A URL's user:password part (anything before '@' in its authority) is not
// for the log.
std::wstring maskCredentials(const std::wstring& text)
{
    std::wstring out = text;
    size_t pos = 0;
    while ((pos = out.find(L"://", pos)) != std::wstring::npos) {
        size_t start = pos + 3;
        size_t end = out.find_first_of(L"/?#", start);
        if (end == std::wstring::npos) end = out.size();
        size_t at = out.find(L'@', start);
        if (at != std::wstring::npos && at < end) {
            out.replace(start, at - start, L"***");
            pos = start + 4;
        } else {
            pos = start;
        }
    }
    return out;
}

// A missing or empty TEST_MODE counts as false. launchExe reads it anew for each launch, whereas
// the crash path keeps the value read during set-up.
bool readTestMode()
{
    RYXCoreUtils::PropertyFileUtil properties(RYXCoreUtils::FileUtils::getBootstrapFilePath());
    std::wstring value;
    if (!properties.getValue(L"TEST_MODE", value) || value.empty()) return false;
    return RYXCoreUtils::toBool(value);
}

}  // namespace

OrvanePrtImpl::OrvanePrtImpl(QELLoggerHandle logger) : m_logger(logger)
{
    // The host builds this object on its UI thread: that thread then has a
    // stack on which the crash handlers can run after a stack overflow.
    orvaneutils::ensureAlternateSignalStack();
}

OrvanePrtImpl::~OrvanePrtImpl() { restoreHandlers(); }

// The level is tested here, which suits fixed texts. A text that has to be assembled needs its own
// test at the call, as in setPRTConfigLocked, or it is built for nothing.
void OrvanePrtImpl::logDebug(const char* function, const std::wstring& text) const
{
    if (QELLog_isDebugEnabled(m_logger)) QELLog(m_logger, 5, __FILE__, __LINE__, function, text.c_str());
}

// Returns a copy made under the lock, empty as long as no path has been set or when there is no
// temp folder.
std::wstring OrvanePrtImpl::iniPath() const
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    return m_strIniPath;
}

void OrvanePrtImpl::InitalizePRTRelatedFilePaths()
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    initializePathsLocked();
}

void OrvanePrtImpl::initializePathsLocked()
{
    std::wstring folder = orvaneutils::FileUtils::getUserTempDirectory();
    // The name is appended without a separator, so the folder has to end with one. An empty path
    // stands for "no file", and the other methods test for it.
    m_strIniPath = folder.empty() ? std::wstring() : folder + kIniFileName;
    if (QELLog_isDebugEnabled(m_logger))
        QELLog(m_logger, 5, __FILE__, __LINE__, "OrvanePrtImpl::InitalizePRTRelatedFilePaths",
               (L"PRT related files - Ini: " + m_strIniPath).c_str());
}

void OrvanePrtImpl::createIniFile()
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    createIniFileLocked();
}

void OrvanePrtImpl::createIniFileLocked()
{
    logDebug("OrvanePrtImpl::createIniFile", L"Creating the initial content of the .ini file.");
    // Returning here also keeps ProcessID out of m_pendingSettings, where setPRTConfigLocked would
    // put it while there is no path.
    if (m_strIniPath.empty()) {
        QELLog(m_logger, 2, __FILE__, __LINE__, "OrvanePrtImpl::createIniFile",
               "There is no private folder for the problem-report settings file; it is not written.");
        return;
    }
    std::string narrow = orvaneutils::toString(m_strIniPath);
    ::unlink(narrow.c_str());
    struct stat st{};
    // The old file is removed so that no key of an earlier run survives. lstat does not follow
    // links, so even a dangling link left under this name counts as present, and the empty file is
    // created just when nothing is there.
    if (::lstat(narrow.c_str(), &st) != 0 && errno == ENOENT) orvaneutils::PrivateProfile::createEmptyFile(m_strIniPath);
    // Values go into the file as hex digits without a prefix: process 4660 is written as 1234.
    setPRTConfigLocked(L"Config", L"ProcessID", hex(static_cast<uint32_t>(::getpid())));
}

void OrvanePrtImpl::setPRTConfig(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    setPRTConfigLocked(section, key, value);
}

void OrvanePrtImpl::setPRTConfigLocked(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    if (!m_bEnablePRT.load()) return;
    if (QELLog_isDebugEnabled(m_logger))
        QELLog(m_logger, 5, __FILE__, __LINE__, "OrvanePrtImpl::setPRTConfig",
               (L"Setting " + section + L":" + key + L" to 0x" + maskCredentials(value)).c_str());
    if (m_strIniPath.empty()) {
        // No file yet: the set-up writes it right after "ProcessID". A key
        // given again keeps its place with the newer value.
        for (auto& pending : m_pendingSettings) {
            // Without this search a key set twice would be listed twice. Setting A=1, B=2, A=3
            // leaves A=3, B=2.
            if (std::get<0>(pending) == section && std::get<1>(pending) == key) {
                std::get<2>(pending) = value;
                return;
            }
        }
        m_pendingSettings.emplace_back(section, key, value);
        return;
    }
    orvaneutils::PrivateProfile::writeString(section, key, value, m_strIniPath);
}

void OrvanePrtImpl::setEnablePRT(const std::wstring& text)
{
    bool flag = orvaneutils::toBool(text, false);
    logDebug("OrvanePrtImpl::setEnablePRT", flag ? L"enablePRT: true" : L"enablePRT: false");
    // Setters test the flag under this same lock, so one that is already writing finishes before
    // the file is removed, and later ones see the flag and leave the file alone.
    std::lock_guard<std::mutex> lock(m_fileMutex);
    m_bEnablePRT.store(flag);
    if (flag) return;
    m_pendingSettings.clear();
    if (!m_strIniPath.empty()) ::unlink(orvaneutils::toString(m_strIniPath).c_str());
}

void OrvanePrtImpl::DoInitliazePRT()
{
    {
        std::lock_guard<std::mutex> lock(m_setUpMutex);
        ++m_setUpRunning;
    }
    // The destructor lowers the count on each way out, the early return and an exception included;
    // otherwise waitForSetUp would block for good.
    struct Done {
        OrvanePrtImpl* self;
        ~Done()
        {
            {
                std::lock_guard<std::mutex> lock(self->m_setUpMutex);
                --self->m_setUpRunning;
            }
            self->m_setUpDone.notify_all();
        }
    } done{this};

    // An alternate stack belongs to one thread, so the calling thread gets its own even if the
    // set-up below has already been done.
    orvaneutils::ensureAlternateSignalStack();
    // The order of the tests matters: while reporting is disabled, m_bInstalled stays false, and a
    // later call can still do the set-up once it is enabled. After that, further calls return
    // here.
    if (!m_bEnablePRT.load() || m_bInstalled.exchange(true)) return;
    logDebug("OrvanePrtImpl::DoInitliazePRT", L"Initializing PRT hook.");
    m_dwInitTick.store(prt::tickCount());
    std::wstring path;
    {
        // Path, fresh file and the settings kept for it in one step, so that
        // no setter writes into the file that is about to be replaced.
        std::lock_guard<std::mutex> lock(m_fileMutex);
        initializePathsLocked();
        createIniFileLocked();
        if (!m_strIniPath.empty()) {
            for (const auto& [section, key, value] : m_pendingSettings)
                orvaneutils::PrivateProfile::writeString(section, key, value, m_strIniPath);
            m_pendingSettings.clear();
        }
        path = m_strIniPath;
    }
    // Must come before installHandlers, since a handler may read the plan as soon as it is
    // registered. A failure is logged and the handlers are installed all the same.
    if (!prt::prepareCrashLaunchPlan(path, readTestMode()))
        QELLog(m_logger, 2, __FILE__, __LINE__, "OrvanePrtImpl::DoInitliazePRT",
               "The problem-report tool's launch after a crash could not be prepared.");
    installHandlers();
}

// Returns at once when no set-up is running, which includes the case that none has been started
// yet.
void OrvanePrtImpl::waitForSetUp()
{
    std::unique_lock<std::mutex> lock(m_setUpMutex);
    m_setUpDone.wait(lock, [this] { return m_setUpRunning == 0; });
}

// Both flags are set before the launch because the command line is built from them. With m_bCrash
// false the tool is not waited for, and the missing record gives "0" as ExceptionAddress.
void OrvanePrtImpl::StartProblemReport(int32_t mode, int32_t triggerSource)
{
    m_eTriggerSrc.store(triggerSource);
    QELLog(m_logger, 4, __FILE__, __LINE__, "OrvanePrtImpl::StartProblemReport",
           (L"Problem reporting is started,m_eTriggerSrc=" + std::to_wstring(triggerSource)).c_str());
    m_bCrash.store(false);
    startOrvanePrt(nullptr, mode);
}

void OrvanePrtImpl::startOrvanePrt(const ExceptionPointers* record, int32_t mode)
{
    logDebug("OrvanePrtImpl::startOrvanePrt", L"Writing exception info and thread ID to .ini file.");
    setPRTConfig(L"Config", L"ExceptionAddress", record ? hex(reinterpret_cast<uintptr_t>(record)) : L"0");
    setPRTConfig(L"Config", L"ThreadId", hex(RYXCoreUtils::ThreadUtils::getCurrentThreadId()));
    std::wstring eip, esp, ebp;
    if (record && record->ContextRecord) {
        const greg_t* registers = record->ContextRecord->uc_mcontext.gregs;
        eip = hex(static_cast<uint64_t>(registers[REG_RIP]));
        esp = hex(static_cast<uint64_t>(registers[REG_RSP]));
        ebp = hex(static_cast<uint64_t>(registers[REG_RBP]));
    }
    // The register keys are written even when empty, so that they replace the values of an earlier
    // report in the same file.
    setPRTConfig(L"Config", L"Eip", eip);
    setPRTConfig(L"Config", L"Esp", esp);
    setPRTConfig(L"Config", L"Ebp", ebp);
    logDebug("OrvanePrtImpl::startOrvanePrt", L"Launching HalvoOrvanePrt.exe.");
    orvaneutils::ChildProcess tool = launchExe(mode);
    if (m_bCrash.load() && tool.valid()) tool.wait();
    logDebug("OrvanePrtImpl::startOrvanePrt", L"Cleaning up after the PRT tool.");
    // A tool that was not waited for is reaped in the background when the
    // handle goes.
}

std::vector<std::string> OrvanePrtImpl::toolCommandLine(int32_t mode, bool testMode) const
{
    prt::ToolSwitchState state;
    state.triggerSource = m_eTriggerSrc.load();
    state.crash = m_bCrash.load();
    state.uiHang = m_bUIHang.load();
    state.signOut = m_bSignOut.load();
    state.exit = m_bExit.load();
    state.withinStartUp = prt::tickCount() - m_dwInitTick.load() < prt::kStartUpWindowMs;
    state.testMode = testMode;
    // A negative GetKeyState means that the key is down. The keyboard is not asked when the crash
    // flag is set.
    state.shiftDown = !state.crash && GetKeyState(VK_SHIFT) < 0;
    state.mode = mode;
    char trigger[32];
    const char* switches[prt::kMaxToolArguments];
    size_t n = prt::composeToolSwitches(state, trigger, switches);
    std::vector<std::string> argv;
    argv.push_back(orvaneutils::toString(orvaneutils::FileUtils::getExecutableDirectory()) +
                   prt::toolFileName(state.triggerSource));
    // The switches are copied into strings because the local arrays they were composed in end with
    // this method.
    for (size_t i = 0; i < n; ++i) argv.emplace_back(switches[i]);
    return argv;
}

orvaneutils::ChildProcess OrvanePrtImpl::launchExe(int32_t mode)
{
    std::vector<std::string> argv = toolCommandLine(mode, readTestMode());
    orvaneutils::SpawnOptions options;
    // The windowless variant gets no terminal either.
    options.nullStandardStreams = m_eTriggerSrc.load() == prt::kWindowlessTriggerSource;
    orvaneutils::ChildProcess tool = orvaneutils::ProcessUtils::spawn(argv, options);
    if (tool.valid())
        QELLog(m_logger, 4, __FILE__, __LINE__, "OrvanePrtImpl::launchExe", "Managed to launch HalvoOrvanePrt.exe.");
    else
        QELLog(m_logger, 2, __FILE__, __LINE__, "OrvanePrtImpl::launchExe", "Could not launch HalvoOrvanePrt.exe.");
    return tool;
}
