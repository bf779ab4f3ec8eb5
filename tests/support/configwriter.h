// Writes plug-in configurations for tests: one manifest per plug-in library
// and a configuration file naming them, in a scratch folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "testsupport.h"

namespace ombrix_test {

struct PluginSpec {
    PluginSpec(std::string library, bool core = false, std::string mode = "full")
        : library(std::move(library)), core(core), mode(std::move(mode))
    {
    }
    std::string library;            // full path of the .so
    bool core = false;
    std::string mode = "full";      // product mode of a non-core plug-in
    std::vector<std::string> iids;  // interfaces its manifest lists
    std::string clsid = "{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}";  // the recorders' class
    std::string conditions;         // the plugin element's conditions attribute
};

// Writes <dir>/manifest_<n>.xml for each plug-in and <dir>/plugins.xml, core
// plug-ins and each mode's plug-ins in the order given; returns the
// configuration's path.
inline std::string writeConfig(const std::string& dir, const std::vector<PluginSpec>& plugins,
                               const std::string& defaultMode = "full")
{
    std::string core;
    std::vector<std::pair<std::string, std::string>> modes;  // name, plugin elements
    for (size_t i = 0; i < plugins.size(); ++i) {
        const PluginSpec& p = plugins[i];
        std::string manifest = "manifest_" + std::to_string(i) + ".xml";
        std::string name = p.library.substr(p.library.find_last_of('/') + 1);
        std::string xml = "<manifest><name>" + name + "</name><classid>" + p.clsid + "</classid><dll>" + p.library +
                          "</dll><implements>";
        for (const auto& iid : p.iids) xml += "<iid>" + iid + "</iid>";
        writeFile(dir + manifest, xml + "</implements></manifest>\n");

        std::string entry = "<plugin" + (p.conditions.empty() ? "" : " conditions=\"" + p.conditions + "\"") +
                            "><path>" + manifest + "</path></plugin>";
        if (p.core) {
            core += entry;
            continue;
        }
        auto mode = modes.begin();
        while (mode != modes.end() && mode->first != p.mode) ++mode;
        if (mode == modes.end()) modes.push_back({p.mode, entry});
        else mode->second += entry;
    }
    std::string config = "<configuration><default>" + defaultMode + "</default>";
    for (const auto& [name, entries] : modes) config += "<product-mode name=\"" + name + "\">" + entries + "</product-mode>";
    if (!core.empty()) config += "<core-plugins>" + core + "</core-plugins>";
    return writeFile(dir + "plugins.xml", config + "</configuration>\n");
}

}  // namespace ombrix_test
