// Loads the plug-ins a configuration names the way the host's container
// does, without starting a client, and prints per plug-in what worked and
// what did not.
//
// The order is the host's: the context providers of the core plug-ins, the
// core plug-ins, the providers of the product modes' plug-ins, those plug-ins
// (one entry per name, as the host keeps them). The plug-ins of the
// "thirdparty" folder are listed but not loaded: the host loads none of them
// itself. Libraries are found
// and opened by the host's own loader (its resolution rules, dlopen with
// RTLD_NOW | RTLD_LOCAL), so the folders of the libraries loaded earlier take
// part in resolving later names as they do in the host. Each provider is
// loaded once and its GetFactory called once. Each plug-in library is asked
// for its class factory, the factory for the plug-in object, and the object
// for every interface its manifest lists under <implements>; the object and
// the factory are released again. No plug-in is initialised or started, and
// no UI loop runs.
//
// Plug-in code that throws is caught and reported as that step's failure.
// Libraries stay loaded until the process ends. One thread; lines are
// flushed as they are written, so that a plug-in that crashes the process
// leaves the step it crashed in as the last line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ombrix-host/orvanepluginmetadata.h"

class OmbrixConfig;

namespace ombrix_check {

class PluginCheck {
public:
    explicit PluginCheck(std::ostream& out);

    // Checks every plug-in `config` names, in the order above.
    void run(OmbrixConfig& config);

    size_t pluginsChecked() const { return m_checked; }
    // The names of the plug-ins that failed a check, in the order checked.
    const std::vector<std::string>& failedPlugins() const { return m_failed; }

private:
    struct Provider {
        std::wstring file;  // as the first manifest that names it writes it
        bool delivered = false;
        std::string report;  // one line: what happened, or what went wrong
    };

    // Loads and asks the providers `list` needs that no earlier list needed.
    void loadProviders(const OrvanePluginList& list);
    void checkPlugin(const OrvanePluginMetadata& plugin, const std::string& origin);
    // The library's steps, up to the first that fails.
    void checkLibrary(const OrvanePluginMetadata& plugin);
    // Prints one step's line; a failure counts against the current plug-in.
    void ok(const std::string& text);
    void fail(const std::string& text);
    void warn(const std::string& text);
    void detail(const std::string& label, const std::string& text);

    std::ostream& m_out;
    std::map<std::wstring, Provider> m_providers;  // by lower-cased name
    size_t m_checked = 0;
    size_t m_problems = 0;  // of the plug-in being checked
    std::vector<std::string> m_failed;
};

}  // namespace ombrix_check
