// PluginContainer: construction, teardown and the plug-in list with its indexes.
#include "impl/container/plugincontainer.h"

#include <algorithm>
#include <utility>

#include "impl/container/internal/plugincontainerhelpers.h"
#include "impl/container/internal/pluginguard.h"
#include "impl/container/orvanecontext.h"
#include "impl/logsource.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using namespace containerdetail;

OMBRIX_LOG_SOURCE(ombrixlog::kPluginContainer);

PluginContainer::PluginContainer(std::shared_ptr<IOrvaneContext> context)
    : m_context(context ? std::move(context) : std::make_shared<OrvaneContext>()),
      m_plugins(std::make_shared<OrvanePluginVector>()),
      m_interfaceMap(std::make_shared<OrvaneInterfaceMap>()),
      m_road(*this)
{
    renewModuleGeneration();
}

// Frees no library: plug-in code may still be referenced by objects that
// outlive the container. The references the container still holds (the
// runtime's exit releases them first in a normal run) are dropped, so that a
// container torn down early does not leak its plug-ins.
PluginContainer::~PluginContainer()
{
    m_road.releasePending();
    for (const auto& plugin : *m_plugins) {
        IOrvanePlugin* object = plugin ? plugin->instance : nullptr;
        if (!object) continue;
        plugin->instance = nullptr;
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::~PluginContainer", plugin->name, "Release",
                                           [&] { object->Release(); });
    }
}

void PluginContainer::buildInterfaceMap()
{
    OMBRIX_ASSERT_UI_THREAD();
    m_interfaceMap->clear();
    for (const auto& plugin : getPlugins()) {
        if (!plugin->instance) continue;
        for (const GUID& iid : plugin->implements) {
            OrvanePluginList& list = (*m_interfaceMap)[iid];
            if (!list) list = std::make_shared<OrvanePluginVector>();
            list->push_back(plugin);
        }
    }
}

OrvanePluginVector PluginContainer::getPlugins()
{
    orvaneutils::LockGuard lock(m_mutex);
    return *m_plugins;
}

void PluginContainer::addPlugins(OrvanePluginList plugins)
{
    OMBRIX_ASSERT_UI_THREAD();
    if (!plugins) return;
    for (const auto& plugin : *plugins) {
        if (!plugin || plugin->pluginID >= kMaxIndexedId) continue;
        if (plugin->pluginID >= m_byId.size()) m_byId.resize(plugin->pluginID + 1, nullptr);
        // The first entry with an ID answers for it, as a walk of the list would find it.
        if (!m_byId[plugin->pluginID]) m_byId[plugin->pluginID] = plugin.get();
    }
    orvaneutils::LockGuard lock(m_mutex);
    m_plugins->insert(m_plugins->end(), plugins->begin(), plugins->end());
}

namespace {
// Hands each entry's object to `add`, in list order; an entry without one is
// named in a record instead.
template <class Add>
void forEachObject(const OrvanePluginVector& plugins, Add&& add)
{
    for (const auto& plugin : plugins) {
        if (IOrvanePlugin* object = plugin->instance) {
            add(object);
        } else {
            OMBRIX_LOG(
                s_logger, 2, "PluginContainer::orvanePluginsToPointers",
                L"Plugin " + plugin->name + L" is not valid. It is either not yet loaded or has not yet been pruned.");
        }
    }
}
}  // namespace

std::vector<CComPtr<IOrvanePlugin>> PluginContainer::orvanePluginsToPointers(const OrvanePluginVector& plugins)
{
    OMBRIX_ASSERT_UI_THREAD();
    std::vector<CComPtr<IOrvanePlugin>> result;
    result.reserve(plugins.size());
    forEachObject(plugins, [&](IOrvanePlugin* object) { result.emplace_back(object); });
    return result;
}

void PluginContainer::appendPluginsForInterface(const GUID& iid, PluginRefList& out)
{
    OMBRIX_ASSERT_UI_THREAD();
    auto it = m_interfaceMap->find(iid);
    if (it == m_interfaceMap->end() || !it->second) return;
    forEachObject(*it->second, [&](IOrvanePlugin* object) { out.push_back(object); });
}
