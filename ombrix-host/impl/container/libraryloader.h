// Finding and opening plug-in and context-provider libraries.
//
// A library is always opened by an absolute path with immediate binding
// (RTLD_NOW | RTLD_LOCAL), so the dynamic loader never searches its own path
// list and a missing symbol fails at load time. A relative name resolves
// against the manifest's folder, then the folders the process has added with
// orvaneutils::SystemUtils::addDllSearchPath, then the executable's folder;
// the first that holds a file wins. Failures carry the loader's own reason
// (dlerror). Paths are bytes in wide text (orvaneutils::toWidePath), so a
// folder whose name is not UTF-8 is found. Any thread. It remembers the
// canonical path of each folder a library came from, and on each thread the
// folder of the last library.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace containerdetail {

// A batch of loads on this thread, while it lives (the container holds one
// while it loads a configuration's plug-ins): the folder that gives a second
// library is read once for the names of its regular files, so that telling
// whether a library listed there is a link needs no look at the file. What is
// read is let go with the batch. Batches nest; the inner one is in force.
class FolderListing {
public:
    FolderListing();
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;
    struct State {
        std::wstring folder;  // the folder listed, empty for none yet
        NameSet regularFiles;
        bool complete = false;  // false when the folder could not be read whole
    };
    // The batch in force on this thread, null outside one.
    static State* current() { return t_current; }

private:
    static thread_local State* t_current;
    State m_state;
    State* m_outer;
};

// The absolute paths a library name can stand for, in search order (one for
// an absolute name, none for an empty one).
std::vector<std::wstring> libraryCandidates(const std::wstring& name, const std::wstring& manifestDir);

struct OpenedLibrary {
    void* handle = nullptr;
    std::wstring path;       // the path that was opened (or tried)
    std::wstring canonical;  // canonical path of the opened file
    std::string error;       // the loader's reason when handle is null (its bytes as the loader gave them)
    std::vector<std::wstring> searched;  // every candidate path, in search order
};

// Resolves `name` and opens it. After the open, the folder of the resolved
// path is added to the library search folders when the file is there;
// otherwise the path itself goes to addDllSearchPath.
OpenedLibrary openLibrary(const std::wstring& name, const std::wstring& manifestDir);

// For a record after a failed open: the paths that were looked at, in order
// ("no path to look at" for an empty name).
std::wstring describeSearch(const OpenedLibrary& library);

// dlsym with the loader's reason in `error` when the symbol is missing.
void* findSymbol(void* handle, const char* symbol, std::string& error);

// The loader's link map of an open library (what _dl_find_object reports for
// an address inside it); null when it cannot be had.
const void* linkMapOf(void* handle);

}  // namespace containerdetail
