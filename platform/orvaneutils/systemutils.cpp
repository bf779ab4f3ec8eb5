#include "orvaneutils/systemutils.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/lock.h"
#include "orvaneutils/processutils.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "qel/securebuffer.h"

namespace orvaneutils {

namespace {
struct State {
    Lock mutex;
    std::vector<std::wstring> searchPaths OMBRIX_GUARDED_BY(mutex);
    std::vector<uint32_t> version OMBRIX_GUARDED_BY(mutex){OMBRIX_VERSION_MAJOR, OMBRIX_VERSION_MINOR,
                                                          OMBRIX_VERSION_PATCH, OMBRIX_VERSION_TWEAK};
    std::atomic<uint32_t> restarts{0};
};
State& state()
{
    static State* s = new State;
    return *s;
}

QELLoggerHandle systemLogger()
{
    static QELLoggerHandle logger = QELLogger_getLogger("orvaneutils-System");
    return logger;
}

// How this process was started, for its restart. The arguments may hold a
// URI of a secure scheme ("-URI tel:..."), so they are kept in a buffer that
// is wiped when it is freed, and never copied: the restart's argument vector
// points into it.
struct CommandLine {
    std::string executable;
    qel::SecureBuffer arguments;  // argv[0] included, each followed by a zero byte
};

CommandLine readCommandLine()
{
    CommandLine line;
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) line.executable.assign(path, static_cast<size_t>(n));
    int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return line;
    // Grown by doubling; every buffer let go of is wiped (SecureBuffer).
    qel::SecureBuffer buffer(4096);
    size_t used = 0;
    for (;;) {
        if (used == buffer.size()) {
            qel::SecureBuffer bigger(buffer.size() * 2);
            std::memcpy(bigger.data(), buffer.data(), used);
            buffer = std::move(bigger);
        }
        ssize_t got = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    if (used == 0) return line;
    if (buffer.data()[used - 1] != 0) {  // the last argument ends in a zero like the others
        if (used == buffer.size()) {
            qel::SecureBuffer bigger(used + 1);
            std::memcpy(bigger.data(), buffer.data(), used);
            buffer = std::move(bigger);
        }
        buffer.data()[used++] = 0;
    }
    buffer.truncate(used);
    line.arguments = std::move(buffer);
    return line;
}

// Destroyed at the process's end, after the restart (which was arranged
// later), so its buffer is wiped then.
const CommandLine& commandLine()
{
    static const CommandLine line = readCommandLine();
    return line;
}

// Read while the library loads, before the program can rewrite its argv.
[[maybe_unused]] const bool commandLineRead = (commandLine(), true);

std::atomic<int> restartRecordOnly{-1};  // -1: as the environment says

void restartAtExit()
{
    static const char* const kFunction = "SystemUtils::TriggerRestartProcess";
    const CommandLine& line = commandLine();
    if (line.arguments.size() == 0) {
        QELLog(systemLogger(), 2, __FILE__, __LINE__, kFunction,
               "The client cannot be started again: its command line is unknown");
        return;
    }
    // By its path, so that a client updated in place starts in its new
    // version; when the path no longer names a program, the image this
    // process runs.
    std::string executable = line.executable;
    if (executable.empty() || ::access(executable.c_str(), X_OK) != 0) executable = "/proc/self/exe";
    std::vector<char*> argv;
    char* all = reinterpret_cast<char*>(line.arguments.data());
    for (size_t at = 0; at < line.arguments.size(); at += std::strlen(all + at) + 1) argv.push_back(all + at);
    argv.push_back(nullptr);
    // The new process must become the running client itself, not hand its
    // arguments to this one, which is ending.
    CommandLineHelper::stopListening();
    PreparedSpawn spawn(false);
    pid_t pid = -1;
    int rc = spawn.spawn(executable.c_str(), argv.data(), nullptr, &pid);
    if (rc != 0) {
        QELLog(systemLogger(), 2, __FILE__, __LINE__, kFunction,
               (std::string("The client could not be started again: ") + std::strerror(rc)).c_str());
        return;
    }
    QELLog(systemLogger(), 4, __FILE__, __LINE__, kFunction,
           ("The client was started again as process " + std::to_string(pid)).c_str());
}
}  // namespace

void SystemUtils::addDllSearchFolder(const std::wstring& folder)
{
    if (folder.empty() || folder[0] != L'/' || folder.back() != L'/') return;
    State& s = state();
    LockGuard lock(s.mutex);
    if (std::find(s.searchPaths.begin(), s.searchPaths.end(), folder) == s.searchPaths.end())
        s.searchPaths.push_back(folder);
}

void SystemUtils::addDllSearchPath(const std::wstring& libraryPath)
{
    std::wstring folder = FileUtils::getDirectory(libraryPath);
    // A folder named without its trailing '/' is that folder, not its parent.
    // Only an absolute path is looked at: nothing resolves against the
    // current directory.
    struct stat st{};
    if (!libraryPath.empty() && libraryPath[0] == L'/' && libraryPath.back() != L'/' &&
        ::stat(toNarrowPath(libraryPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        folder = libraryPath + L"/";
    if (folder.empty()) return;
    State& s = state();
    LockGuard lock(s.mutex);
    if (std::find(s.searchPaths.begin(), s.searchPaths.end(), folder) == s.searchPaths.end())
        s.searchPaths.push_back(folder);
}

std::vector<std::wstring> SystemUtils::getDllSearchPaths()
{
    State& s = state();
    LockGuard lock(s.mutex);
    return s.searchPaths;
}

std::vector<uint32_t> SystemUtils::getOrvaneVersion()
{
    State& s = state();
    LockGuard lock(s.mutex);
    return s.version;
}

void SystemUtils::setOrvaneVersion(const std::vector<uint32_t>& version)
{
    State& s = state();
    LockGuard lock(s.mutex);
    s.version = version;
    s.version.resize(4, 0);
}

std::wstring SystemUtils::getOrvaneComment() { return L"Halvo Orvane plug-in host " OMBRIX_VERSION_WTEXT; }

void SystemUtils::TriggerRestartProcess()
{
    state().restarts.fetch_add(1);
    int overridden = restartRecordOnly.load();
    const char* setting = std::getenv("OMBRIX_RESTART_RECORD_ONLY");
    bool recordOnly = overridden >= 0 ? overridden == 1 : (setting && std::strcmp(setting, "1") == 0);
    if (recordOnly) return;
    static std::once_flag registered;
    std::call_once(registered, [] {
        if (std::atexit(&restartAtExit) != 0)
            QELLog(systemLogger(), 2, __FILE__, __LINE__, "SystemUtils::TriggerRestartProcess",
                   "The restart of the client cannot be arranged");
    });
}

uint32_t SystemUtils::restartRequestCount() { return state().restarts.load(); }

void SystemUtils::setRestartRecordOnly(bool recordOnly) { restartRecordOnly.store(recordOnly ? 1 : 0); }

}  // namespace orvaneutils
