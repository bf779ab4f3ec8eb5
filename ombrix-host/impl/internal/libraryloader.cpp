/*
 * Finds a shared library, opens it with dlopen and looks up symbols in it. openLibrary asks
 * libraryCandidates for the ordered paths, takes the first that is a regular file and fills an
 * OpenedLibrary with handle, paths or error text. findSymbol and linkMapOf then work on that
 * handle, and describeSearch turns the recorded candidates into text for a message.
 */
#include "impl/internal/libraryloader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include "orvaneutils/fileutils.h"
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
}  // namespace

// For name libx.so, manifest folder /p, search paths /p and /q and program folder /app the order
// is /p/libx.so, /q/libx.so, /app/libx.so; the second /p is dropped as a duplicate. An empty name
// gives an empty list.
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
    std::vector<std::wstring> candidates = libraryCandidates(name, manifestDir);
    result.searched = candidates;
    if (candidates.empty()) {
        result.error = "no library path";
        return result;
    }
    // Stays the choice when no candidate is a regular file, so that dlopen still runs and its
    // message says why.
    result.path = candidates.front();
    for (const auto& c : candidates) {
        if (isRegularFile(c)) {
            result.path = c;
            break;
        }
    }
    orvaneutils::SystemUtils::addDllSearchPath(result.path);
    ::dlerror();
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the library's symbols out of the lookup of libraries loaded later.
    result.handle = ::dlopen(orvaneutils::toNarrowPath(result.path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!result.handle) {
        const char* reason = ::dlerror();
        result.error = reason ? reason : "unknown error";
        return result;
    }
    result.canonical = orvaneutils::FileUtils::getCanonicalPath(result.path);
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
        // A symbol can exist with a null address; dlerror then has no message, and the text is
        // built here.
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

// The pointer belongs to the loader and stays valid while the library is loaded, so the caller
// must not free it.
const void* linkMapOf(void* handle)
{
    if (!handle) return nullptr;
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

}  // namespace containerdetail
