// PluginContainer: the lookups and queries the runtime and the facades ask.
#include "impl/container/plugincontainer.h"

#include <algorithm>

#include "impl/container/internal/plugincontainerhelpers.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using namespace containerdetail;

// Answers lookups by interface, ID, DLL path and module from the container's list, map and tables.
// Plug-in objects go out as CComPtr, so a caller holds a reference of its own; a failed lookup
// gives an empty result or a fixed number instead of an error. The module generation is a stamp
// that prunePlugins renews once plug-ins have gone, which tells callers that an earlier
// identification is out of date.
int32_t PluginContainer::reserved() { return 0; }

std::vector<CComPtr<IOrvanePlugin>> PluginContainer::getPluginsForInterface(GUID iid)
{
    OMBRIX_ASSERT_UI_THREAD();
    auto it = m_interfaceMap->find(iid);
    // An interface may be mapped to a null list; that counts as having no plug-ins, the same as a
    // missing key.
    if (it == m_interfaceMap->end() || !it->second) return {};
    return orvanePluginsToPointers(*it->second);
}

CComPtr<IOrvanePlugin> PluginContainer::getPluginById(uint32_t pluginId)
{
    OMBRIX_ASSERT_UI_THREAD();
    // Every directed facade call asks this: one index, no walk and no lock
    // (the table, like the entries' objects, belongs to the UI thread).
    if (pluginId < kMaxIndexedId) {
        // An ID in the indexed range never falls through to the walk below, so a plug-in missing
        // from the table is not found even if the list has it.
        if (pluginId >= m_byId.size() || !m_byId[pluginId]) return CComPtr<IOrvanePlugin>();
        return CComPtr<IOrvanePlugin>(m_byId[pluginId]->instance);
    }
    for (const auto& plugin : getPlugins())
        if (plugin->pluginID == pluginId) return CComPtr<IOrvanePlugin>(plugin->instance);
    return CComPtr<IOrvanePlugin>();
}

uint32_t PluginContainer::nrPluginsLoaded()
{
    OMBRIX_ASSERT_UI_THREAD();
    OrvanePluginVector plugins = getPlugins();
    return static_cast<uint32_t>(
        std::count_if(plugins.begin(), plugins.end(), [](const auto& p) { return p->instance != nullptr; }));
}

int32_t PluginContainer::getPluginIdByDllName(const std::wstring& path)
{
    if (path.empty()) return -1;
    std::wstring canonical = orvaneutils::FileUtils::getCanonicalPath(path);
    // When no canonical path can be had, the path is compared as given. The match is exact, so it
    // succeeds only if loadedPath is spelled the same way.
    const std::wstring& key = canonical.empty() ? path : canonical;
    for (const auto& plugin : getPlugins())
        if (!plugin->dll.empty() && !plugin->loadedPath.empty() && plugin->loadedPath == key)
            return static_cast<int32_t>(plugin->pluginID);
    return -1;
}

int32_t PluginContainer::getPluginIdByModule(const void* module)
{
    return m_moduleIds.find(module);
}

namespace {
// Shared by every container of the process, so that no two give the same stamp.
std::atomic<uint64_t> s_lastModuleGeneration{0};
}  // namespace

void PluginContainer::renewModuleGeneration()
{
    // fetch_add returns the old value, hence the + 1: the first renewal in the process stores 1,
    // the next stores 2, whichever container asks. The release store pairs with the acquire load
    // in moduleGeneration.
    m_moduleGeneration.store(s_lastModuleGeneration.fetch_add(1) + 1, std::memory_order_release);
}

uint64_t PluginContainer::moduleGeneration() { return m_moduleGeneration.load(std::memory_order_acquire); }

std::shared_ptr<UiRuleMap> PluginContainer::getConditionMethodMap()
{
    OMBRIX_ASSERT_UI_THREAD();
    return m_uiRules.conditionMap();
}

std::shared_ptr<UiRuleMap> PluginContainer::getActionMethodMap()
{
    OMBRIX_ASSERT_UI_THREAD();
    return m_uiRules.actionMap();
}

UiRules* PluginContainer::uiRules()
{
    OMBRIX_ASSERT_UI_THREAD();
    return &m_uiRules;
}

bool PluginContainer::allPluginsInitialised() { return m_initialised.load(); }

int32_t PluginContainer::getPluginKind(uint32_t pluginId)
{
    // The instance is not looked at, so a listed plug-in keeps its kind after its object is
    // released: 0 for core, 1 for non-core, and 2 when no entry has the ID.
    for (const auto& plugin : getPlugins())
        if (plugin->pluginID == pluginId) return plugin->isCore ? 0 : 1;
    return 2;
}
