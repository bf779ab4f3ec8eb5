// PluginContainer: the notifications it hands to every running plug-in (login, broadcast, app state, default action).
#include "impl/container/plugincontainer.h"

#include <utility>

#include "impl/container/internal/plugincontainerhelpers.h"
#include "impl/container/internal/pluginguard.h"
#include "impl/logsource.h"
#include "ombrix/orvaneselectioncontext.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using namespace containerdetail;

// Walks the plug-in list on the UI thread and calls one method on the live plug-in objects through
// guardedPluginCall, passing over entries whose instance is null. Login, broadcasts and state
// changes go to the whole list, a directed call ends at the matching ID, and a default action ends
// at the first plug-in that reports it handled. Login also sets the flag without which
// OnCommandLineReceived drops a URI, so a default action from the protocol handler comes only
// after it.
OMBRIX_LOG_SOURCE(ombrixlog::kPluginContainer);

int32_t PluginContainer::loginPlugins()
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::loginPlugins";
    for (const auto& plugin : getPlugins()) {
        IOrvanePlugin* object = plugin->instance;
        if (!object) continue;
        if (debugEnabled()) OMBRIX_LOG(s_logger, 5, kFunction, L"Calling loggedIn: " + plugin->name);
        containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "loggedIn", [&] { object->loggedIn(); });
    }
    // Set after the loop, so a URI that arrives while plug-ins are still being told of the login
    // is dropped rather than fired at one that has not heard of it.
    m_loggedIn.store(true);
    // The queued task holds the container weakly: if the container goes before the task runs,
    // lock() gives null and no listener is registered.
    std::weak_ptr<PluginContainer> self = weak_from_this();
    orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([self] {
        if (std::shared_ptr<PluginContainer> container = self.lock()) container->registerCommandLineListener();
    });
    return 0;
}

int32_t PluginContainer::broadcast(BSTR message)
{
    OMBRIX_ASSERT_UI_THREAD();
    for (const auto& plugin : getPlugins()) {
        IOrvanePlugin* object = plugin->instance;
        if (!object) continue;
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::broadcast", plugin->name, "onBroadcast",
                                           [&] { object->onBroadcast(message); });
    }
    return 0;
}

HRESULT PluginContainer::invokePlugin(uint32_t pluginId, BSTR text, int32_t first, int32_t second)
{
    OMBRIX_ASSERT_UI_THREAD();
    for (const auto& plugin : getPlugins()) {
        IOrvanePlugin* object = plugin->instance;
        // An entry with the right ID but no object is passed over like a stranger, so a plug-in
        // already released ends in E_FAIL. S_OK tells only that a live match was found, as the
        // guard's result is not looked at.
        if (!object || plugin->pluginID != pluginId) continue;
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::invokePlugin", plugin->name,
                                           "onDelegateLocal", [&] { object->onDelegateLocal(text, first, second); });
        return S_OK;
    }
    return E_FAIL;
}

int32_t PluginContainer::notifyAppStateChanged(int32_t state)
{
    OMBRIX_ASSERT_UI_THREAD();
    for (const auto& plugin : getPlugins()) {
        if (!plugin->instance) continue;
        // Takes a reference for the length of the call, so the object outlives it even if the
        // entry's own reference is dropped meanwhile.
        CComPtr<IOrvanePlugin> object(plugin->instance);
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::notifyAppStateChanged", plugin->name,
                                           "onAppStateChanged", [&] { object->onAppStateChanged(state); });
    }
    return 0;
}

int32_t PluginContainer::fireDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR text)
{
    OMBRIX_ASSERT_UI_THREAD();
    bool handled = false;
    for (const auto& plugin : getPlugins()) {
        IOrvanePlugin* object = plugin->instance;
        if (!object) continue;
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::fireDefaultAction", plugin->name,
                                           "onDefaultAction", [&] { object->onDefaultAction(context, text, &handled); });
        // List order decides who gets the action: if the second of three live plug-ins sets the
        // flag, the third is never asked.
        if (handled) break;
    }
    context.reset();
    return 0;
}
