// PluginContainer: its side of the shutdown road (the road itself is ShutdownRoad's).
#include "impl/container/plugincontainer.h"

#include <algorithm>

#include "orvaneutils/windowsmessagequeuehelper.h"

// Ties the container to its ShutdownRoad: the claim, the steps and the notices are passed straight
// on to m_road, which calls back here to reset the rule maps, prune the interface map and test
// entries. Both entry tests accept a null pointer and answer false.
bool PluginContainer::hasPluginId(std::shared_ptr<OrvanePluginMetadata> plugin, uint32_t pluginId)
{
    return plugin && plugin->pluginID == pluginId;
}

bool PluginContainer::isPendingNonCorePlugin(std::shared_ptr<OrvanePluginMetadata> plugin)
{
    // A single entry that passes this test makes cleanUpPlugins return before exitRuntime.
    return plugin && !plugin->isCore && plugin->instance != nullptr;
}

IPluginContainer::PendingShutdown PluginContainer::claimShutdownEvent(bool signOut) { return m_road.claim(signOut); }

IPluginContainer::PendingShutdown PluginContainer::pendingShutdownEvent() { return m_road.pending(); }

void PluginContainer::releaseShutdownEvent() { m_road.release(); }

int32_t PluginContainer::prepareShutdown(bool* ok) { return m_road.prepareShutdown(ok); }

bool PluginContainer::shutdownNextPlugin(bool logoutOnly) { return m_road.shutdownNextPlugin(logoutOnly); }

void PluginContainer::onDestroyComplete(uint32_t pluginId) { m_road.onDestroyComplete(pluginId); }

bool PluginContainer::isCurrentlyLoggingOut() { return m_road.isCurrentlyLoggingOut(); }

void PluginContainer::resetRuleMaps()
{
    OMBRIX_ASSERT_UI_THREAD();
    m_uiRules.reset();
}

void PluginContainer::prunePlugins(bool keepNonCore)
{
    OMBRIX_ASSERT_UI_THREAD();
    for (const auto& plugin : getPlugins()) {
        // After a shutdown step keepNonCore is true and only core entries without an object go; a
        // destroy-complete notice passes false, and non-core ones go too.
        if (plugin->instance || (keepNonCore && !plugin->isCore)) continue;
        for (const GUID& iid : plugin->implements) {
            auto it = m_interfaceMap->find(iid);
            if (it == m_interfaceMap->end()) continue;
            if (it->second) {
                OrvanePluginVector& list = *it->second;
                list.erase(std::remove(list.begin(), list.end(), plugin), list.end());
            }
            // Dropping the key with its last entry keeps empty lists out of the map. The iterator
            // is invalid afterwards, so this must stay the last use of it.
            if (!it->second || it->second->empty()) m_interfaceMap->erase(it);
        }
    }
    // Plug-ins went: whatever callers were identified before is looked up afresh.
    renewModuleGeneration();
}
