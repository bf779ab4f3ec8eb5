// A configuration the tests fill by hand, in place of reading XML files.
//
// Entries are built with entry(); the core list, the product modes and the
// rule maps are plain members. getAllPlugins follows the real reader: every
// mode's entries in map order, the first of each name only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "com/com.h"
#include "ombrix-host/iombrixconfig.h"
#include "orvaneutils/stringutils.h"

namespace ombrix_test {

// Serves plug-in entries, product modes and rule maps from memory to code that expects a
// configuration. A test builds entries through the helpers, which number them and file them under
// the core list or a mode, and the overrides read the same members back. The core list, the mode
// map and the rule maps are handed out as the live objects, so a later change by the test shows
// through pointers already given away, while the plug-in lists for one mode or for all modes are
// built anew on each call.
class FakeConfig : public IOmbrixConfig {
public:
    // A new entry with the next test plug-in ID (from 0, per object).
    std::shared_ptr<OrvanePluginMetadata> entry(const std::wstring& name, const std::string& dll,
                                                std::vector<GUID> implements = {},
                                                const std::wstring& classid = L"{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}")
    {
        auto e = std::make_shared<OrvanePluginMetadata>();
        e->name = name;
        e->dll = orvaneutils::toWideString(dll);
        CLSIDFromString(classid.c_str(), &e->classid);
        e->implements = std::move(implements);
        // IDs follow the order of creation, not of the lists: a core entry made first gets 0, a
        // mode entry made next gets 1. An entry that is never added still uses up its number.
        e->pluginID = m_nextId++;
        return e;
    }
    std::shared_ptr<OrvanePluginMetadata> addCore(const std::wstring& name, const std::string& dll,
                                                  std::vector<GUID> implements = {})
    {
        auto e = entry(name, dll, std::move(implements));
        e->isCore = true;
        core->push_back(e);
        return e;
    }
    std::shared_ptr<OrvanePluginMetadata> addToMode(const std::wstring& mode, const std::wstring& name,
                                                    const std::string& dll, std::vector<GUID> implements = {})
    {
        auto e = entry(name, dll, std::move(implements));
        // The reference matters: indexing a new mode inserts a null list, and the assignment below
        // must land in the map itself.
        OrvanePluginList& list = (*modes)[mode];
        if (!list) list = std::make_shared<OrvanePluginVector>();
        list->push_back(e);
        return e;
    }

    OrvanePluginList getPluginsForProductMode(std::wstring productMode) override
    {
        // An unknown mode and a mode with a null list both give an empty list, not null. The
        // vector is a copy, so callers may alter it without touching the mode, but the entries in
        // it are shared.
        auto it = modes->find(productMode);
        return std::make_shared<OrvanePluginVector>(it != modes->end() && it->second ? *it->second
                                                                                   : OrvanePluginVector());
    }
    OrvanePluginList getAllPlugins() override
    {
        auto all = std::make_shared<OrvanePluginVector>();
        for (const auto& [mode, list] : *modes) {
            if (!list) continue;
            for (const auto& e : *list) {
                // Names are compared exactly. With mode A holding x, y and mode B holding y, z,
                // the result is x, y, z, and the y is A's object with A's plug-in ID. Core entries
                // are not looked at.
                bool seen = false;
                for (const auto& a : *all)
                    seen = seen || a->name == e->name;
                if (!seen) all->push_back(e);
            }
        }
        return all;
    }
    std::shared_ptr<UiRuleMap> getConditionMethodMap() override { return conditions; }
    std::shared_ptr<UiRuleMap> getActionMethodMap() override { return actions; }
    std::shared_ptr<OrvaneProductModeMap> getProductModes() override { return modes; }
    std::wstring getDefaultProductMode() override { return defaultMode; }
    OrvanePluginList getCorePlugins() override { return core; }
    // A mode counts as present once its key exists, even if its list is null or empty.
    bool hasProductMode(std::wstring productMode) override { return modes->count(productMode) != 0; }

    OrvanePluginList core = std::make_shared<OrvanePluginVector>();
    std::shared_ptr<OrvaneProductModeMap> modes = std::make_shared<OrvaneProductModeMap>();
    std::shared_ptr<UiRuleMap> conditions = std::make_shared<UiRuleMap>();
    std::shared_ptr<UiRuleMap> actions = std::make_shared<UiRuleMap>();
    std::wstring defaultMode;

private:
    uint32_t m_nextId = 0;
};

}  // namespace ombrix_test
