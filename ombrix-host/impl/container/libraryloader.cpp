#include "impl/container/libraryloader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string_view>
#include <unordered_set>

#include "orvaneutils/fileutils.h"
#include "orvaneutils/lock.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/systemutils.h"

namespace containerdetail {

namespace {
bool isRegularFile(const std::wstring& path)
{
    struct stat st{};
    return ::stat(orvaneutils::toNarrowPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isAbsolute(const std::wstring& path) { return !path.empty() && (path[0] == L'/' || path[0] == L'\\'); }

// The folder of the previous library on this thread, most often the same as
// the next one's, and its canonical path.
struct RecentFolder {
    std::wstring folder, canonical;
};

// A folder with more entries than this is not listed: reading it would cost
// more than looking at the libraries one by one.
constexpr size_t kMaxListedEntries = 4096;

// The names of the regular files in `folder` (a narrow path ending in '/');
// false when it cannot be read or holds too many entries.
bool listRegularFiles(const std::string& folder, FolderListing::NameSet& out)
{
    out.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    size_t seen = 0;
    bool complete = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (++seen > kMaxListedEntries) {
            complete = false;
            break;
        }
        if (entry->d_type == DT_REG) out.emplace(entry->d_name);
    }
    ::closedir(dir);
    if (!complete) out.clear();
    return complete;
}

// Whether the library `narrow` (in `folder`, the narrow path's first
// `folderBytes` bytes) is known to be a regular file rather than a link.
// Within a batch of loads (FolderListing), the folder of a second library
// from the same folder is read once for its regular files; a library listed
// there is no link and needs no look of its own. Any other name (a link, a
// file newer than the listing, a file system that does not give entry types)
// is looked at on its own.
bool isPlainFile(const RecentFolder& recent, const std::wstring& folder, const std::string& narrow, size_t folderBytes)
{
    if (FolderListing::State* listing = FolderListing::current(); listing && folder == recent.folder) {
        if (listing->folder != folder) {
            listing->folder = folder;
            listing->complete = listRegularFiles(narrow.substr(0, folderBytes), listing->regularFiles);
        }
        if (listing->complete && listing->regularFiles.find(std::string_view(narrow).substr(folderBytes)) !=
                                     listing->regularFiles.end())
            return true;
    }
    struct stat st{};
    return ::lstat(narrow.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
}

// The canonical path of a library file that exists, in `folder` (the path up
// to its last '/'). Plug-ins usually share a few folders, so each folder is
// resolved once (realpath asks the file system about every component) and a
// file that is no link is its folder's canonical path plus its name.
std::wstring canonicalLibraryPath(const std::wstring& path, const std::string& narrow, const std::wstring& folder)
{
    static orvaneutils::Lock lock;
    static std::map<std::wstring, std::wstring> folders OMBRIX_GUARDED_BY(lock);
    thread_local RecentFolder recent;
    size_t slash = narrow.rfind('/');
    if (folder.empty() || slash == std::string::npos || !isPlainFile(recent, folder, narrow, slash + 1))
        return orvaneutils::FileUtils::getCanonicalPath(path);
    if (folder != recent.folder || recent.canonical.empty()) {
        std::wstring canonicalFolder;
        {
            orvaneutils::LockGuard held(lock);
            auto known = folders.find(folder);
            if (known != folders.end()) canonicalFolder = known->second;
        }
        if (canonicalFolder.empty()) {
            canonicalFolder = orvaneutils::FileUtils::getCanonicalPath(folder);
            if (canonicalFolder.empty()) return orvaneutils::FileUtils::getCanonicalPath(path);
            if (canonicalFolder.back() != L'/') canonicalFolder += L'/';
            orvaneutils::LockGuard held(lock);
            folders.emplace(folder, canonicalFolder);
        }
        recent.folder = folder;
        recent.canonical = std::move(canonicalFolder);
    }
    std::wstring canonical;
    canonical.reserve(recent.canonical.size() + path.size() - folder.size());
    canonical.append(recent.canonical).append(path, folder.size());
    return canonical;
}

// Adds a library's folder to the search folders. Folders are only ever
// added, so the folder of the previous library on this thread is there.
void addSearchFolder(const std::wstring& folder)
{
    thread_local std::wstring lastAdded;
    if (!lastAdded.empty() && folder == lastAdded) return;
    orvaneutils::SystemUtils::addDllSearchFolder(folder);
    lastAdded = folder;
}
}  // namespace

thread_local FolderListing::State* FolderListing::t_current = nullptr;

FolderListing::FolderListing() : m_outer(t_current) { t_current = &m_state; }

FolderListing::~FolderListing() { t_current = m_outer; }

std::vector<std::wstring> libraryCandidates(const std::wstring& name, const std::wstring& manifestDir)
{
    using orvaneutils::FileUtils;
    std::vector<std::wstring> out;
    if (name.empty()) return out;
    if (isAbsolute(name)) {
        out.push_back(FileUtils::getAbsolutePath(name, L"/"));
        return out;
    }
    auto add = [&](const std::wstring& dir) {
        if (!isAbsolute(dir)) return;  // a relative folder would mean the current directory
        std::wstring candidate = FileUtils::getAbsolutePath(name, dir);
        for (const auto& c : out)
            if (c == candidate) return;
        out.push_back(candidate);
    };
    add(manifestDir);
    for (const auto& dir : orvaneutils::SystemUtils::getDllSearchPaths())
        add(dir);
    add(FileUtils::getExecutableDirectory());
    return out;
}

OpenedLibrary openLibrary(const std::wstring& name, const std::wstring& manifestDir)
{
    OpenedLibrary result;
    result.searched = libraryCandidates(name, manifestDir);
    const std::vector<std::wstring>& candidates = result.searched;
    if (candidates.empty()) {
        result.error = "no library path";
        return result;
    }
    result.path = candidates.front();
    // With one candidate (an absolute name) the loader itself tells whether
    // the file is there; with several, the first that holds a file wins.
    bool isFile = false;
    if (candidates.size() > 1) {
        for (const auto& c : candidates) {
            if (isRegularFile(c)) {
                result.path = c;
                isFile = true;
                break;
            }
        }
    }
    std::string narrow = orvaneutils::toNarrowPath(result.path);
    ::dlerror();
    result.handle = ::dlopen(narrow.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (result.handle) {
        isFile = true;
    } else {
        const char* reason = ::dlerror();
        result.error = reason ? reason : "unknown error";
    }
    // Candidates are normalised absolute paths, with '/' only.
    std::wstring folder = result.path.substr(0, result.path.rfind(L'/') + 1);
    if (isFile) {
        // A file: its folder is where later libraries may be found.
        addSearchFolder(folder);
    } else {
        orvaneutils::SystemUtils::addDllSearchPath(result.path);
    }
    if (!result.handle) return result;
    result.canonical = canonicalLibraryPath(result.path, narrow, folder);
    if (result.canonical.empty()) result.canonical = result.path;
    return result;
}

void* findSymbol(void* handle, const char* symbol, std::string& error)
{
    error.clear();
    if (!handle) {
        error = "library not loaded";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle, symbol);
    if (!address) {
        const char* reason = ::dlerror();
        error = reason ? reason : std::string("symbol ") + symbol + " is null";
    }
    return address;
}

std::wstring describeSearch(const OpenedLibrary& library)
{
    if (library.searched.empty()) return L"no path to look at";
    std::wstring text = L"looked at ";
    for (size_t i = 0; i < library.searched.size(); ++i) text += (i ? L", " : L"") + library.searched[i];
    return text;
}

const void* linkMapOf(void* handle)
{
    if (!handle) return nullptr;
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

}  // namespace containerdetail
