#include "impl/prt/orvaneprtimpl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "impl/logsource.h"
#include "impl/prt/internal/prt_crashrecords.h"
#include "impl/prt/prt_launchplan.h"
#include "impl/prt/prt_settingsbounds.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/keystate.h"
#include "orvaneutils/privateprofile.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "ryx/ryxcoreutils.h"
#include "ryx/threadutils.h"

OMBRIX_LOG_SOURCE(ombrixlog::kOrvanePrt);

namespace {

const wchar_t* const kIniFileName = L"OrvanePRT.ini";
// How long the host's start-up holds the set-up back at most: far below the
// first hang verdict, which takes several missed heartbeats of seconds each.
constexpr std::chrono::milliseconds kSetUpHoldLimit{2000};

std::wstring hex(uint64_t value)
{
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

bool readTestMode()
{
    RYXCoreUtils::PropertyFileUtil properties(RYXCoreUtils::FileUtils::getBootstrapFilePath());
    std::wstring value;
    if (!properties.getValue(L"TEST_MODE", value) || value.empty()) return false;
    return RYXCoreUtils::toBool(value);
}

// A section or key as the settings file's writer compares it: without the
// blanks around it and without regard to case.
std::wstring comparable(const std::wstring& name)
{
    size_t begin = name.find_first_not_of(L" \t");
    if (begin == std::wstring::npos) return L"";
    size_t end = name.find_last_not_of(L" \t");
    std::wstring out = name.substr(begin, end - begin + 1);
    for (auto& c : out) c = orvaneutils::toLowercaseChar(c);
    return out;
}

// A name as a refusal record shows it: a name that is too long is shown cut.
std::wstring shown(const std::wstring& name)
{
    constexpr size_t kShown = 64;
    return name.size() <= kShown ? name : name.substr(0, kShown) + L"...";
}

}  // namespace

// The set-up threads that have been announced or are at work. Shared with the
// tokens of announced set-ups, which may outlive the object.
struct OrvanePrtImpl::SetUpCount {
    orvaneutils::Lock lock;
    orvaneutils::ConditionVariable idle;
    int running OMBRIX_GUARDED_BY(lock) = 0;
    // The set-up waits while held, until this time at the latest.
    bool held OMBRIX_GUARDED_BY(lock) = false;
    std::chrono::steady_clock::time_point heldUntil OMBRIX_GUARDED_BY(lock);
    orvaneutils::ConditionVariable released;

    void hold(std::chrono::milliseconds limit)
    {
        orvaneutils::LockGuard guard(lock);
        held = true;
        heldUntil = std::chrono::steady_clock::now() + limit;
    }
    void release()
    {
        {
            orvaneutils::LockGuard guard(lock);
            if (!held) return;
            held = false;
        }
        released.notify_all();
    }
    void waitWhileHeld()
    {
        orvaneutils::UniqueLock guard(lock);
        while (held && released.wait_until(guard, heldUntil) != std::cv_status::timeout) {
        }
        held = false;
    }

    void enter()
    {
        orvaneutils::LockGuard guard(lock);
        ++running;
    }
    void leave()
    {
        {
            orvaneutils::LockGuard guard(lock);
            --running;
        }
        idle.notify_all();
    }
    void waitUntilIdle()
    {
        orvaneutils::UniqueLock held(lock);
        while (running > 0) idle.wait(held);
    }
};

// An ordinary writer's turn at the settings file (held under m_fileLock).
// Once a crash has claimed the file, no turn is granted any more; a crash that
// comes during a turn waits for its end. Sequentially consistent on both
// sides, so that one of the two always sees the other.
class OrvanePrtImpl::FileTurn {
public:
    explicit FileTurn(const OrvanePrtImpl& prt) : m_prt(prt)
    {
        m_prt.m_fileWriter.store(RYXCoreUtils::ThreadUtils::getCurrentThreadId());
        m_granted = !m_prt.m_fileClaimedByCrash.load();
        if (!m_granted) m_prt.m_fileWriter.store(0);
    }
    ~FileTurn()
    {
        if (m_granted) m_prt.m_fileWriter.store(0);
    }
    FileTurn(const FileTurn&) = delete;
    FileTurn& operator=(const FileTurn&) = delete;
    explicit operator bool() const { return m_granted; }

private:
    const OrvanePrtImpl& m_prt;
    bool m_granted;
};

OrvanePrtImpl::OrvanePrtImpl(QELLoggerHandle logger)
    : m_logger(logger), m_records(std::make_unique<prt::CrashRecords>()), m_setUp(std::make_shared<SetUpCount>())
{
    prt::prepareCrashRecords(*m_records, m_logger);
    // The host builds this object on its UI thread: that thread then has a
    // stack on which the crash handlers can run after a stack overflow.
    orvaneutils::ensureAlternateSignalStack();
}

// While installed, the object is held by the installed list: it cannot go
// with its handlers in force.
OrvanePrtImpl::~OrvanePrtImpl() = default;

void OrvanePrtImpl::logDebug(const char* function, const std::wstring& text) const
{
    if (QELLog_isDebugEnabled(m_logger)) OMBRIX_LOG(m_logger, 5, function, text);
}

std::wstring OrvanePrtImpl::iniPath() const
{
    orvaneutils::LockGuard lock(m_fileLock);
    return m_strIniPath;
}

void OrvanePrtImpl::InitalizePRTRelatedFilePaths()
{
    orvaneutils::LockGuard lock(m_fileLock);
    initializePathsLocked();
}

void OrvanePrtImpl::initializePathsLocked()
{
    std::wstring folder = orvaneutils::FileUtils::getUserTempDirectory();
    m_strIniPath = folder.empty() ? std::wstring() : folder + kIniFileName;
    if (QELLog_isDebugEnabled(m_logger))
        OMBRIX_LOG(m_logger, 5, "OrvanePrtImpl::InitalizePRTRelatedFilePaths",
                   L"PRT related files - Ini: " + m_strIniPath);
}

void OrvanePrtImpl::createIniFile()
{
    orvaneutils::LockGuard lock(m_fileLock);
    FileTurn turn(*this);
    if (!turn) return;
    m_bFileStarted.store(true);
    createIniFileLocked();
    m_bFileMade.store(!m_strIniPath.empty());
}

void OrvanePrtImpl::createIniFileLocked()
{
    logDebug("OrvanePrtImpl::createIniFile", L"Creating the initial content of the .ini file.");
    if (m_strIniPath.empty()) {
        OMBRIX_LOG(m_logger, 2, "OrvanePrtImpl::createIniFile",
                   "There is no private folder for the problem-report settings file; it is not written.");
        return;
    }
    std::string narrow = orvaneutils::toNarrowPath(m_strIniPath);
    ::unlink(narrow.c_str());
    struct stat st{};
    if (::lstat(narrow.c_str(), &st) != 0 && errno == ENOENT) orvaneutils::PrivateProfile::createEmptyFile(m_strIniPath);
    m_fileKeys.clear();
    std::wstring processId = hex(static_cast<uint32_t>(::getpid()));
    logDebug("OrvanePrtImpl::setPRTConfig", L"Setting Config:ProcessID to 0x" + processId);
    writeSettingLocked(prt::kConfigSection, L"ProcessID", processId);
}

void OrvanePrtImpl::setPRTConfig(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    orvaneutils::LockGuard lock(m_fileLock);
    FileTurn turn(*this);
    if (!turn) return;  // a crash is writing the file
    setPRTConfigLocked(section, key, value);
}

void OrvanePrtImpl::setPRTConfigLocked(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    if (!m_bEnablePRT.load()) return;
    if (!admitSettingLocked(section, key, value)) return;
    if (QELLog_isDebugEnabled(m_logger))
        OMBRIX_LOG(m_logger, 5, "OrvanePrtImpl::setPRTConfig",
                   L"Setting " + section + L":" + key + L" to 0x" + maskCredentials(value));
    if (!m_bFileMade.load()) {
        // No file of this process yet: the set-up writes it right after
        // "ProcessID". A key given again keeps its place with the newer value.
        const std::wstring s = comparable(section), k = comparable(key);
        for (auto& pending : m_pendingSettings) {
            if (comparable(std::get<0>(pending)) == s && comparable(std::get<1>(pending)) == k) {
                std::get<2>(pending) = value;
                return;
            }
        }
        m_pendingSettings.emplace_back(section, key, value);
        return;
    }
    writeSettingLocked(section, key, value);
}

bool OrvanePrtImpl::admitSettingLocked(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    auto refuse = [&](const std::wstring& why) {
        OMBRIX_LOG(m_logger, 2, "OrvanePrtImpl::setPRTConfig",
                   L"The problem-report setting " + shown(section) + L":" + shown(key) + L" was refused: " + why);
        return false;
    };
    if (value.size() > prt::kMaxSettingValueLength)
        return refuse(L"its value is longer than " + std::to_wstring(prt::kMaxSettingValueLength) + L" characters.");
    if (section.size() > prt::kMaxSettingNameLength || key.size() > prt::kMaxSettingNameLength)
        return refuse(L"its name is longer than " + std::to_wstring(prt::kMaxSettingNameLength) + L" characters.");

    std::pair<std::wstring, std::wstring> id(comparable(section), comparable(key));
    if (m_fileKeys.count(id) > 0) return true;
    const std::wstring config = comparable(prt::kConfigSection), paths = comparable(prt::kAdditionalPathsSection);
    auto isFixed = [&config](const std::pair<std::wstring, std::wstring>& entry) {
        if (entry.first != config) return false;
        for (const wchar_t* fixed : prt::kConfigKeys)
            if (entry.second == comparable(fixed)) return true;
        return false;
    };
    if (!isFixed(id)) {
        size_t additional = 0, others = 0;
        for (const auto& entry : m_fileKeys) {
            if (entry.first == paths) ++additional;
            else if (!isFixed(entry)) ++others;
        }
        if (id.first == paths && additional >= prt::kMaxAdditionalPrtPaths)
            return refuse(L"the settings file holds " + std::to_wstring(prt::kMaxAdditionalPrtPaths) +
                          L" additional paths already.");
        if (id.first != paths && others >= prt::kMaxOtherSettings)
            return refuse(L"the settings file holds " + std::to_wstring(prt::kMaxOtherSettings) +
                          L" further keys already.");
    }
    m_fileKeys.insert(std::move(id));
    return true;
}

void OrvanePrtImpl::writeSettingLocked(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    m_fileKeys.emplace(comparable(section), comparable(key));
    orvaneutils::PrivateProfile::writeString(section, key, value, m_strIniPath);
}

void OrvanePrtImpl::setEnablePRT(const std::wstring& text)
{
    bool flag = orvaneutils::toBool(text, false);
    logDebug("OrvanePrtImpl::setEnablePRT", flag ? L"enablePRT: true" : L"enablePRT: false");
    orvaneutils::LockGuard lock(m_fileLock);
    m_bEnablePRT.store(flag);
    if (flag) return;
    FileTurn turn(*this);
    if (!turn) return;
    m_pendingSettings.clear();
    m_fileKeys.clear();
    if (!m_strIniPath.empty()) ::unlink(orvaneutils::toNarrowPath(m_strIniPath).c_str());
}

void OrvanePrtImpl::installCrashHandlers()
{
    orvaneutils::LockGuard lock(m_installLock);
    if (m_bRemoved.load() || m_bInstalled.load() || !m_bEnablePRT.load()) return;
    logDebug("OrvanePrtImpl::DoInitliazePRT", L"Initializing PRT hook.");
    m_dwInitTick.store(prt::tickCount());
    std::wstring path;
    {
        orvaneutils::LockGuard fileLock(m_fileLock);
        initializePathsLocked();
        path = m_strIniPath;
    }
    auto plan = std::make_unique<prt::CrashLaunchPlan>();
    if (!prt::prepareCrashLaunchPlan(*plan, path, readTestMode()))
        OMBRIX_LOG(m_logger, 2, "OrvanePrtImpl::DoInitliazePRT",
                   "The problem-report tool's launch after a crash could not be prepared.");
    m_plan = std::move(plan);  // complete before the handlers can reach it
    installHandlers();
    m_bInstalled.store(true);
}

void OrvanePrtImpl::DoInitliazePRT()
{
    m_setUp->enter();
    struct Leave {
        SetUpCount& count;
        ~Leave() { count.leave(); }
    } leave{*m_setUp};

    orvaneutils::ensureAlternateSignalStack();
    installCrashHandlers();  // nothing to do after the host's start-up did it
    m_setUp->waitWhileHeld();
    if (!m_bInstalled.load() || !m_bEnablePRT.load() || m_bFileStarted.exchange(true)) return;
    // The fresh file, "ProcessID" and the settings kept for it in one turn,
    // so that no setter writes into the file that is about to be replaced.
    orvaneutils::LockGuard lock(m_fileLock);
    FileTurn turn(*this);
    if (!turn) return;  // a crash came first and makes the file itself
    createIniFileLocked();
    if (m_strIniPath.empty()) return;
    for (const auto& [section, key, value] : m_pendingSettings) writeSettingLocked(section, key, value);
    m_pendingSettings.clear();
    m_bFileMade.store(true);
}

std::shared_ptr<void> OrvanePrtImpl::announceSetUp()
{
    struct Token {
        explicit Token(std::shared_ptr<SetUpCount> c) : count(std::move(c)) { count->enter(); }
        ~Token() { count->leave(); }
        std::shared_ptr<SetUpCount> count;
    };
    return std::make_shared<Token>(m_setUp);
}

void OrvanePrtImpl::waitForSetUp()
{
    m_setUp->release();
    m_setUp->waitUntilIdle();
}

void OrvanePrtImpl::holdSetUp() { m_setUp->hold(kSetUpHoldLimit); }

void OrvanePrtImpl::releaseSetUp() { m_setUp->release(); }

void OrvanePrtImpl::removeCrashHandlers()
{
    m_bRemoved.store(true);
    orvaneutils::LockGuard lock(m_installLock);
    if (!m_bInstalled.exchange(false)) return;
    uninstallHandlers();
}

void OrvanePrtImpl::StartProblemReport(int32_t mode, int32_t triggerSource)
{
    m_eTriggerSrc.store(triggerSource);
    OMBRIX_LOG(m_logger, 4, "OrvanePrtImpl::StartProblemReport",
               L"Problem reporting is started,m_eTriggerSrc=" + std::to_wstring(triggerSource));
    m_bCrash.store(false);
    // The report's keys go into this process's settings file: the set-up
    // makes it first if it has not yet.
    waitForSetUp();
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
    state.shiftDown = !state.crash && GetKeyState(VK_SHIFT) < 0;
    state.mode = mode;
    char trigger[32];
    const char* switches[prt::kMaxToolArguments];
    size_t n = prt::composeToolSwitches(state, trigger, switches);
    std::vector<std::string> argv;
    argv.push_back(orvaneutils::toNarrowPath(orvaneutils::FileUtils::getExecutableDirectory()) +
                   prt::toolFileName(state.triggerSource));
    for (size_t i = 0; i < n; ++i) argv.emplace_back(switches[i]);
    return argv;
}

orvaneutils::ChildProcess OrvanePrtImpl::launchExe(int32_t mode)
{
    std::vector<std::string> argv = toolCommandLine(mode, readTestMode());
    orvaneutils::SpawnOptions options;
    // The windowless variant gets no terminal either.
    options.nullStandardStreams = m_eTriggerSrc.load() == prt::kWindowlessTriggerSource;
    int error = 0;
    orvaneutils::ChildProcess tool = orvaneutils::ProcessUtils::spawn(argv, options, &error);
    if (tool.valid()) {
        OMBRIX_LOG(m_logger, 4, "OrvanePrtImpl::launchExe", "Managed to launch HalvoOrvanePrt.exe.");
    } else {
        OMBRIX_LOG(m_logger, 2, "OrvanePrtImpl::launchExe", "Could not launch HalvoOrvanePrt.exe.");
        OMBRIX_LOG(m_logger, 2, "OrvanePrtImpl::launchExe",
                   L"The problem-report tool " + orvaneutils::toWidePath(argv[0]) + L" could not be started: " +
                       orvaneutils::errorCodeAsString(error));
    }
    return tool;
}
