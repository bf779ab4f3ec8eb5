// Paths and folders.
//
// Paths are file names as the system has them: bytes. Every path this class
// takes from the system (folder listings, the executable's path, canonical
// paths, the private folder's settings) reaches wide text through
// toWidePath, and every path it hands to the system goes back through
// toNarrowPath, so a name that is not UTF-8 keeps its bytes
// (stringutils.h). Any thread; no state of its own.
#pragma once

#include <string>
#include <vector>

#include "platform_export.h"

namespace orvaneutils {

class OMBRIX_PLATFORM_API FileUtils {
public:
    // `path` made absolute against `baseDir` (lexically normalised: "." and ".."
    // resolved, '\\' read as '/'). An absolute path is only normalised.
    static std::wstring getAbsolutePath(const std::wstring& path, const std::wstring& baseDir);
    // The same against the folder of the running executable (never the current
    // directory).
    static std::wstring getAbsolutePath(const std::wstring& path);
    // The regular files directly in the folder that `folderPattern` names (a
    // trailing "*" or "\\*" is the Windows wildcard form and is dropped) whose
    // names end in `extension` (compared without regard to ASCII case). Full
    // paths, appended to `out` sorted by name, so every run sees the same order.
    static void getFilesFromDirectory(const std::wstring& folderPattern, const std::wstring& extension,
                                      std::vector<std::wstring>& out);
    // The folder of a path (up to and including the last '/'), "" when none.
    static std::wstring getDirectory(const std::wstring& path);
    // The running executable's folder, ending in '/'.
    static std::wstring getExecutableDirectory();
    static std::wstring getExecutablePath();
    // The per-user private folder for files the library writes on the user's
    // behalf: $ORVANE_TEMP_DIR/, else $XDG_RUNTIME_DIR/orvane/, else
    // $HOME/.cache/orvane/. A setting that is not an absolute path is refused
    // with a level-2 message (of the logger "orvaneutils-FileUtils") and the
    // next one applies: nothing resolves against the current directory.
    // Created with mode 0700 when missing, and closed to 0700 when it is open
    // to others. Refused (empty result, level-2 message) when it is not a
    // folder owned by this user. The path always ends in '/'.
    static std::wstring getUserTempDirectory();
    // The canonical form of an existing path (links resolved), "" when it does not exist.
    static std::wstring getCanonicalPath(const std::wstring& path);
};

}  // namespace orvaneutils
