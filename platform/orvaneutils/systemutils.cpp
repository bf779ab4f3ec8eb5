#include "orvaneutils/systemutils.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/processutils.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

namespace orvaneutils {

namespace {
struct State {
    std::mutex mutex;
    std::vector<std::wstring> searchPaths;
    std::vector<uint32_t> version{OMBRIX_VERSION_MAJOR, OMBRIX_VERSION_MINOR, OMBRIX_VERSION_PATCH,
                                  OMBRIX_VERSION_TWEAK};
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

// How this process was started, for its restart.
struct CommandLine {
    std::string executable;
    std::vector<std::string> arguments;  // argv[0] included
};

CommandLine readCommandLine()
{
    CommandLine line;
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) line.executable.assign(path, static_cast<size_t>(n));
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each argument ends in a zero; an empty argument is an empty piece.
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        line.arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return line;
}

const CommandLine& commandLine()
{
    static const CommandLine* line = new CommandLine(readCommandLine());
    return *line;
}

// Read while the library loads, before the program can rewrite its argv.
[[maybe_unused]] const bool commandLineRead = (commandLine(), true);

std::atomic<int> restartRecordOnly{-1};  // -1: as the environment says

void restartAtExit()
{
    static const char* const kFunction = "SystemUtils::TriggerRestartProcess";
    const CommandLine& line = commandLine();
    if (line.arguments.empty()) {
        QELLog(systemLogger(), 2, __FILE__, __LINE__, kFunction,
               "The client cannot be started again: its command line is unknown");
        return;
    }
    // By its path, so that a client updated in place starts in its new
    // version; when the path no longer names a program, the image this
    // process runs.
    std::string executable = line.executable;
    if (executable.empty() || ::access(executable.c_str(), X_OK) != 0) executable = "/proc/self/exe";
    std::vector<std::string> arguments = line.arguments;
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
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

void SystemUtils::addDllSearchPath(const std::wstring& libraryPath)
{
    std::wstring folder = FileUtils::getDirectory(libraryPath);
    // A folder named without its trailing '/' is that folder, not its parent.
    // Only an absolute path is looked at: nothing resolves against the
    // current directory.
    struct stat st{};
    if (!libraryPath.empty() && libraryPath[0] == L'/' && libraryPath.back() != L'/' &&
        ::stat(toString(libraryPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        folder = libraryPath + L"/";
    if (folder.empty()) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (std::find(s.searchPaths.begin(), s.searchPaths.end(), folder) == s.searchPaths.end())
        s.searchPaths.push_back(folder);
}

std::vector<std::wstring> SystemUtils::getDllSearchPaths()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.searchPaths;
}

std::vector<uint32_t> SystemUtils::getOrvaneVersion()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.version;
}

void SystemUtils::setOrvaneVersion(const std::vector<uint32_t>& version)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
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
