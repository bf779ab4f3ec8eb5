// The files a benchmark's host reads, written the way a deployment writes
// them: a scratch folder, copies of a plug-in library (a plug-in is its file,
// so N copies are N plug-ins), one manifest per copy, the plug-in
// configuration and the UI rules file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace ombrix_bench {

// The interface every benchmark plug-in's manifest lists: IOrvaneToolbar.
inline constexpr const char* kToolbarIid = "{DAA0296E-B57E-427C-BC86-352E23D95432}";
// The benchmark plug-ins' class.
inline constexpr const char* kSinkClassId = "{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}";

// A new, empty folder under the temporary folder; its path ends in '/'.
inline std::string makeScratchDir(const std::string& name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("ombrix-" + name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) fail("mkdtemp " + pattern);
    return pattern + "/";
}

inline void removeTree(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) fail("cannot write " + path);
}

// `n` copies of `library` as <dir><stem>_<i>.so.
inline std::vector<std::string> copyLibrary(const std::string& library, const std::string& dir, int n,
                                            const std::string& stem = "plugin")
{
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        std::string file = dir + stem + "_" + std::to_string(i) + ".so";
        std::filesystem::copy_file(library, file, std::filesystem::copy_options::overwrite_existing);
        files.push_back(file);
    }
    return files;
}

// Writes one manifest per library (<dir>manifests/m<i>.xml, each listing
// IOrvaneToolbar) and <dir>plugins.xml naming them all as core plug-ins, in
// order, so that they take the plug-in IDs 0, 1, ... in a fresh process.
// Returns the configuration's path.
inline std::string writeConfiguration(const std::string& dir, const std::vector<std::string>& libraries)
{
    std::filesystem::create_directories(dir + "manifests");
    std::string config =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n  <default>full</default>\n"
        "  <product-mode name=\"full\"/>\n  <core-plugins>\n";
    for (size_t i = 0; i < libraries.size(); ++i) {
        // Appended piece by piece: g++ 12 at -O3 sees a false overlap in
        // `literal + std::string` (-Werror=restrict).
        std::string name = "m";
        name += std::to_string(i);
        name += ".xml";
        std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest>\n  <name>Benchmark plug-in ";
        manifest += std::to_string(i);
        manifest += "</name>\n  <classid>";
        manifest += kSinkClassId;
        manifest += "</classid>\n  <dll>";
        manifest += libraries[i];
        manifest += "</dll>\n  <implements>\n    <iid>";
        manifest += kToolbarIid;
        manifest += "</iid>\n  </implements>\n</manifest>\n";
        writeFile(dir + "manifests/" + name, manifest);
        config += "    <plugin><path>manifests/";
        config += name;
        config += "</path></plugin>\n";
    }
    config += "  </core-plugins>\n</configuration>\n";
    writeFile(dir + "plugins.xml", config);
    return dir + "plugins.xml";
}

// Writes <dir>uirules.xml with the given <message> elements; returns its path.
inline std::string writeRules(const std::string& dir, const std::string& messages)
{
    writeFile(dir + "uirules.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui-rules>\n" + messages + "</ui-rules>\n");
    return dir + "uirules.xml";
}

}  // namespace ombrix_bench
