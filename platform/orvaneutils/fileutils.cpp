/*
 * Normalises paths, lists folders, locates the running executable, and picks and checks the user's
 * private folder. getAbsolutePath joins a relative path to a base and passes it to normalise,
 * which works on the text alone and never asks the file system. The executable's folder is the
 * default base. getUserTempDirectory takes the first usable setting and has ensurePrivateFolder
 * create and check that folder; an empty result means there is no private folder to use.
 */
#include "orvaneutils/fileutils.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

namespace orvaneutils {

namespace {

// A path that normalise gives back as it is: no backslash and no empty, "."
// or ".." segment (a leading and a trailing '/' are no segments). Library and
// manifest paths nearly always are, and start-up resolves hundreds of them.
bool isNormal(const std::wstring& path)
{
    if (path.empty() || path.find(L'\\') != std::wstring::npos) return false;
    size_t start = path[0] == L'/' ? 1 : 0;
    while (start < path.size()) {
        size_t end = std::min(path.find(L'/', start), path.size());
        size_t length = end - start;
        if (length == 0) return false;
        if (path[start] == L'.' && (length == 1 || (length == 2 && path[start + 1] == L'.'))) return false;
        start = end + 1;
    }
    return true;
}

// Rebuilds the path from its segments, with out as a stack from which ".." takes the last one:
// "/a/./b/../c/" gives "/a/c/". An empty path, or one that cancels out such as "a/..", gives ".".
std::wstring normalise(std::wstring path)
{
    if (isNormal(path)) return path;
    std::replace(path.begin(), path.end(), L'\\', L'/');
    bool absolute = !path.empty() && path[0] == L'/';
    std::vector<std::wstring> parts, out;
    split(path, parts, L'/');
    for (auto& p : parts) {
        if (p.empty() || p == L".") continue;
        if (p == L"..") {
            // A relative path keeps a ".." it cannot resolve, and the next ".." must not pop it:
            // "../../a" stays as it is. An absolute path has nothing above its root, so "/../a"
            // becomes "/a".
            if (!out.empty() && out.back() != L"..") out.pop_back();
            else if (!absolute) out.push_back(p);
            continue;
        }
        out.push_back(p);
    }
    std::wstring result = absolute ? L"/" : L"";
    for (size_t i = 0; i < out.size(); ++i) {
        if (i) result += L'/';
        result += out[i];
    }
    // The root already has its '/', hence the test of out: "/./" would otherwise end as "//".
    bool trailing = !path.empty() && path.back() == L'/' && !out.empty();
    if (trailing) result += L'/';
    return result.empty() ? L"." : result;
}

bool endsWithNoCase(const std::wstring& name, const std::wstring& ext)
{
    if (ext.size() > name.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        wchar_t a = name[name.size() - ext.size() + i], b = ext[i];
        // Case is folded for ASCII alone, so ".SO" matches ".so"; other characters must be equal.
        if (a < 0x80 && b < 0x80 && std::tolower(static_cast<int>(a)) == std::tolower(static_cast<int>(b))) continue;
        if (a != b) return false;
    }
    return true;
}

bool ensurePrivateFolder(const std::string& path)
{
    QELLoggerHandle logger = QELLogger_getLogger("orvaneutils-FileUtils");
    // An existing name is no error yet, as the checks below decide whether it will do. mkdir makes
    // one level only, so a missing parent ends in a refusal.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        QELLog(logger, 2, __FILE__, __LINE__, __func__,
               ("Cannot create the private folder " + path + ": " + toString(errorCodeAsString(errno))).c_str());
        return false;
    }
    struct stat st{};
    // lstat looks at the name itself, so a symbolic link is refused even when it leads to a
    // folder.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        QELLog(logger, 2, __FILE__, __LINE__, __func__, ("The private folder " + path + " is not a folder").c_str());
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        QELLog(logger, 2, __FILE__, __LINE__, __func__,
               ("The private folder " + path + " belongs to another user; refusing it").c_str());
        return false;
    }
    // 077 covers the bits of the group and of others: 0755 leaves 055 and is closed to 0700, while
    // 0700 leaves 0 and is not touched.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        QELLog(logger, 2, __FILE__, __LINE__, __func__,
               ("The private folder " + path + " is open to other users and cannot be closed").c_str());
        return false;
    }
    return true;
}

}  // namespace

std::wstring FileUtils::getAbsolutePath(const std::wstring& path, const std::wstring& baseDir)
{
    std::wstring p = path;
    std::replace(p.begin(), p.end(), L'\\', L'/');
    if (!p.empty() && p[0] == L'/') return normalise(std::move(p));
    std::wstring base = baseDir.empty() ? getExecutableDirectory() : baseDir;
    if (base.back() != L'/') base += L'/';
    return normalise(base + p);
}

std::wstring FileUtils::getAbsolutePath(const std::wstring& path) { return getAbsolutePath(path, getExecutableDirectory()); }

void FileUtils::getFilesFromDirectory(const std::wstring& folderPattern, const std::wstring& extension,
                                      std::vector<std::wstring>& out)
{
    std::wstring folder = folderPattern;
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    if (!folder.empty() && folder.back() == L'*') folder.pop_back();
    // Without this, a bare "*" would become "/" below and list the root.
    if (folder.empty()) return;
    if (folder.back() != L'/') folder += L'/';
    std::string narrow = toNarrowPath(folder);
    DIR* dir = ::opendir(narrow.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st{};
        // stat follows links, so a link to a regular file is listed, while a dangling one is
        // skipped.
        if (::stat((narrow + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!endsWithNoCase(toWidePath(name), extension)) continue;
        names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order. The names are sorted as bytes, and what out held before stays in
    // front of them.
    std::sort(names.begin(), names.end());
    for (auto& n : names) out.push_back(folder + toWidePath(n));
}

std::wstring FileUtils::getDirectory(const std::wstring& path)
{
    std::wstring p = path;
    std::replace(p.begin(), p.end(), L'\\', L'/');
    size_t slash = p.rfind(L'/');
    return slash == std::wstring::npos ? L"" : p.substr(0, slash + 1);
}

std::wstring FileUtils::getExecutablePath()
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return L"";
    buf[n] = 0;
    return toWidePath(buf);
}

std::wstring FileUtils::getExecutableDirectory()
{
    std::wstring dir = getDirectory(getExecutablePath());
    // The fallback matters to getAbsolutePath, which calls base.back() and so needs a base that is
    // not empty.
    return dir.empty() ? L"/" : dir;
}

namespace {

// A setting that names a folder: set, not empty, and absolute. A relative one
// would mean the current directory, which is nobody's choice of private
// folder; it is refused and the next setting is looked at.
const char* absoluteSetting(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value) return nullptr;
    if (value[0] == '/') return value;
    QELLog(QELLogger_getLogger("orvaneutils-FileUtils"), 2, __FILE__, __LINE__, "getUserTempDirectory",
           (std::string(name) + " is not an absolute path (\"" + value + "\"); it is not used for the private folder")
               .c_str());
    return nullptr;
}

}  // namespace

std::wstring FileUtils::getUserTempDirectory()
{
    std::string folder;
    if (const char* t = absoluteSetting("ORVANE_TEMP_DIR")) {
        folder = t;
    } else if (const char* x = absoluteSetting("XDG_RUNTIME_DIR")) {
        folder = std::string(x) + "/orvane";
    } else if (const char* h = absoluteSetting("HOME")) {
        // ensurePrivateFolder creates only the last level, so .cache has to be there first. Its
        // own mkdir goes unchecked: if .cache is still missing, creating the folder inside it
        // fails and is logged.
        std::string cache = std::string(h) + "/.cache";
        ::mkdir(cache.c_str(), 0700);
        folder = cache + "/orvane";
    } else {
        QELLog(QELLogger_getLogger("orvaneutils-FileUtils"), 2, __FILE__, __LINE__, __func__,
               "No private folder: none of ORVANE_TEMP_DIR, XDG_RUNTIME_DIR and HOME is set to an absolute path");
        return L"";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The trailing slashes had to go first, since lstat on "link/" would follow the link. A folder
    // refused here ends the search; the next setting is not tried.
    if (!ensurePrivateFolder(folder)) return L"";
    return toWidePath(folder + "/");
}

std::wstring FileUtils::getCanonicalPath(const std::wstring& path)
{
    char* resolved = ::realpath(toNarrowPath(path).c_str(), nullptr);
    if (!resolved) return L"";
    std::wstring result = toWidePath(resolved);
    std::free(resolved);
    return result;
}

}  // namespace orvaneutils
