#include "orvaneutils/systemutils.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"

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

void SystemUtils::TriggerRestartProcess() { state().restarts.fetch_add(1); }

uint32_t SystemUtils::restartRequestCount() { return state().restarts.load(); }

}  // namespace orvaneutils
