#include "impl/container/shutdownroad.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "impl/container/internal/plugincontainerhelpers.h"
#include "impl/container/internal/pluginguard.h"
#include "impl/prt/orvaneprt.h"
#include "impl/container/plugincontainer.h"
#include "impl/logsource.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "orvaneutils/systemutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

// The records keep the names of the files that make the steps and the
// requests: the container's, and the runtime object's (named at each call).
OMBRIX_LOG_SOURCE(ombrixlog::kPluginContainer);

namespace {

using containerdetail::s_logger;

// A request's record, as the runtime object writes it: after the process ID.
std::string withPid(const char* text) { return "Pid: " + std::to_string(::getpid()) + text; }

// Drops the reference an entry holds on its plug-in object.
void releaseInstance(OrvanePluginMetadata& plugin, const char* function)
{
    IOrvanePlugin* object = plugin.instance;
    if (!object) return;
    plugin.instance = nullptr;
    containerdetail::guardedPluginCall(s_logger, function, plugin.name, "Release",
                                       [&] { object->Release(); });
}

void queueRelaunch(const ShutdownRoad::Runtime& runtime)
{
    if (!runtime.dispatcher) return;
    runtime.dispatcher->enqueueEvent(std::make_shared<relaunchEvent>());
    OMBRIX_LOG_AS(ombrixlog::kIOmbrixImpl, runtime.logger, 4, "IOmbrixImpl::requestRelaunch",
                  withPid(" relauchEvent enqueued!"));
}

// Lets the plug-ins veto, then queues the first shutdown step (after the
// relaunch, when asked). `requester` names the request in the log.
void shutdownPlugins(const ShutdownRoad::Runtime& runtime, bool signOut, bool silent, bool relaunch,
                     const char* requester)
{
    std::shared_ptr<IPluginContainer> container = runtime.container.lock();
    if (!container || !runtime.dispatcher) return;
    IPluginContainer::PendingShutdown pending = container->claimShutdownEvent(signOut);
    if (pending != IPluginContainer::PendingShutdown::None) {
        if (relaunch && pending == IPluginContainer::PendingShutdown::Exit) queueRelaunch(runtime);
        OMBRIX_LOG_AS(ombrixlog::kIOmbrixImpl, runtime.logger, 4, requester,
                      withPid(" isCurrentlyLoggingOut, nothing to do!"));
        return;
    }
    bool ok = false;
    try {
        container->prepareShutdown(&ok);
    } catch (...) {
        container->releaseShutdownEvent();
        throw;
    }
    if (!ok) {
        container->releaseShutdownEvent();
        return;
    }
    if (runtime.prt) runtime.prt->setSuppress(silent);
    // Ahead of the first step, so the restart is arranged before any plug-in goes.
    if (relaunch) queueRelaunch(runtime);
    runtime.dispatcher->enqueueEvent(std::make_shared<shutdownPluginEvent>(container, runtime.dispatcher, signOut));
    OMBRIX_LOG_AS(ombrixlog::kIOmbrixImpl, runtime.logger, 4, "IOmbrixImpl::shutdownPlugins",
                  withPid(" shutdownEvent enqueued!"));
}

}  // namespace

// ---------------------------------------------------------------- requests

void ShutdownRoad::requestExit(const Runtime& runtime, bool silent, bool relaunch)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "IOmbrixImpl::requestShutdown";
    if (runtime.prt) {
        runtime.prt->setSignOut(false);
        runtime.prt->setExit(true);
    }
    std::shared_ptr<IPluginContainer> container = runtime.container.lock();
    if (!container) return;
    IPluginContainer::PendingShutdown pending = container->pendingShutdownEvent();
    if (container->isCurrentlyLoggingOut() || pending != IPluginContainer::PendingShutdown::None) {
        if (relaunch && pending == IPluginContainer::PendingShutdown::Exit) queueRelaunch(runtime);
        OMBRIX_LOG_AS(ombrixlog::kIOmbrixImpl, runtime.logger, 4, kFunction,
                      withPid(" isCurrentlyLoggingOut, nothing to do!"));
        return;
    }
    OMBRIX_LOG_AS(ombrixlog::kIOmbrixImpl, runtime.logger, 4, kFunction, withPid(" about to shutdownPlugins!"));
    shutdownPlugins(runtime, false, silent, relaunch, kFunction);
}

void ShutdownRoad::requestSignOut(const Runtime& runtime)
{
    OMBRIX_ASSERT_UI_THREAD();
    if (runtime.prt) {
        runtime.prt->setExit(false);
        runtime.prt->setSignOut(true);
    }
    shutdownPlugins(runtime, true, false, false, "IOmbrixImpl::requestSignOut");
}

void ShutdownRoad::requestRelaunch(const Runtime& runtime)
{
    OMBRIX_ASSERT_UI_THREAD();
    requestExit(runtime, false, true);
    OMBRIX_LOG_AS(ombrixlog::kIOmbrixImpl, runtime.logger, 4, "IOmbrixImpl::requestRelaunch",
                  withPid(" shutdown requested!"));
}

void ShutdownRoad::destroyComplete(const Runtime& runtime, uint32_t callerId)
{
    if (std::shared_ptr<IPluginContainer> container = runtime.container.lock())
        if (runtime.dispatcher)
            runtime.dispatcher->enqueueEvent(std::make_shared<DestroyCompleteEvent>(container, callerId));
}

// ---------------------------------------------------------------- the container's part

ShutdownRoad::ShutdownRoad(PluginContainer& container) : m_container(container) {}

ShutdownRoad::~ShutdownRoad() { releasePending(); }

void ShutdownRoad::releasePending()
{
    // A plug-in that deferred its destruction and never reported it done
    // still has the reference of its pending copy.
    std::vector<std::shared_ptr<OrvanePluginMetadata>> pending;
    pending.swap(m_pendingDestroyPlugins);
    for (const auto& plugin : pending)
        if (plugin) releaseInstance(*plugin, "PluginContainer::~PluginContainer");
}

IPluginContainer::PendingShutdown ShutdownRoad::claim(bool signOut)
{
    Claim expected = Claim::None;
    if (m_claim.compare_exchange_strong(expected, signOut ? Claim::SignOut : Claim::Exit))
        return IPluginContainer::PendingShutdown::None;
    return expected == Claim::SignOut ? IPluginContainer::PendingShutdown::SignOut
                                      : IPluginContainer::PendingShutdown::Exit;
}

IPluginContainer::PendingShutdown ShutdownRoad::pending() const
{
    switch (m_claim.load()) {
    case Claim::None: return IPluginContainer::PendingShutdown::None;
    case Claim::SignOut: return IPluginContainer::PendingShutdown::SignOut;
    case Claim::Exit:
    case Claim::ExitWorkedOff: break;
    }
    return IPluginContainer::PendingShutdown::Exit;
}

void ShutdownRoad::release()
{
    Claim current = m_claim.load();
    while (current != Claim::ExitWorkedOff && !m_claim.compare_exchange_weak(current, Claim::None)) {
    }
}

void ShutdownRoad::setQueue(std::deque<std::shared_ptr<OrvanePluginMetadata>> queue)
{
    m_shutdownQueue = std::move(queue);
    m_loggingOut.store(!m_shutdownQueue.empty(), std::memory_order_release);
}

std::shared_ptr<OrvanePluginMetadata> ShutdownRoad::popQueue()
{
    std::shared_ptr<OrvanePluginMetadata> front = std::move(m_shutdownQueue.front());
    m_shutdownQueue.pop_front();
    m_loggingOut.store(!m_shutdownQueue.empty(), std::memory_order_release);
    return front;
}

int32_t ShutdownRoad::prepareShutdown(bool* ok)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::prepareShutdown";
    bool agreed = true;
    std::vector<std::shared_ptr<OrvanePluginMetadata>> leaving;
    for (const auto& plugin : m_container.getPlugins()) {
        IOrvanePlugin* object = plugin->instance;
        if (!object) continue;
        // A plug-in still finishing an earlier destruction is not asked again.
        if (std::any_of(m_pendingDestroyPlugins.begin(), m_pendingDestroyPlugins.end(), [&](const auto& pending) {
                return PluginContainer::hasPluginId(pending, plugin->pluginID);
            }))
            continue;
        // A plug-in that throws cannot be said to agree.
        if (!containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "canShutdown",
                                                [&] { object->canShutdown(&agreed); }))
            agreed = false;
        if (!agreed) break;
        leaving.push_back(plugin);
    }
    if (agreed && !leaving.empty()) {
        // The first plug-in goes first, then the others from the last one back.
        std::deque<std::shared_ptr<OrvanePluginMetadata>> queue;
        queue.push_back(leaving.front());
        for (size_t i = leaving.size() - 1; i >= 1; --i) queue.push_back(leaving[i]);
        setQueue(std::move(queue));
        // Rules registered at run time end with the login they were made in.
        m_container.resetRuleMaps();
    }
    if (ok) *ok = agreed;
    return 0;
}

bool ShutdownRoad::shutdownNextPlugin(bool logoutOnly)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::shutdownNextPlugin";
    if (m_shutdownQueue.empty()) {
        // An exit that found nothing to shut down must still end at the next
        // destroy-complete notice, as it would after its last plug-in.
        if (!logoutOnly) m_exiting.exchange(true);
    } else {
        m_exiting.exchange(!logoutOnly);
        std::shared_ptr<OrvanePluginMetadata> plugin = popQueue();

        if (m_container.isLoggedIn() && plugin->instance) {
            OMBRIX_LOG(s_logger, 4, kFunction, L"Logging out " + plugin->name);
            IOrvanePlugin* object = plugin->instance;
            containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "loggedOut",
                                               [&] { object->loggedOut(); });
        }
        if ((!logoutOnly || !plugin->isCore) && plugin->instance) {
            OMBRIX_LOG(s_logger, 4, kFunction, L"Destroying " + plugin->name);
            IOrvanePlugin* object = plugin->instance;
            bool completesLater = false;
            containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "destroy",
                                               [&] { object->destroy(&completesLater); });
            if (completesLater) {
                // The copy keeps the object alive until the plug-in reports
                // that its destruction is done.
                auto pending = std::make_shared<OrvanePluginMetadata>(*plugin);
                if (!containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "AddRef",
                                                        [&] { object->AddRef(); }))
                    pending->instance = nullptr;
                m_pendingDestroyPlugins.push_back(std::move(pending));
            }
            // Core plug-ins keep their objects until the runtime exits.
            if (!plugin->isCore) releaseInstance(*plugin, kFunction);
        }
        m_container.prunePlugins(true);
    }
    if (m_shutdownQueue.empty()) {
        m_container.setLoggedOut();
        // An exit's last step: from here until the runtime exits no request
        // may start another shutdown.
        if (!logoutOnly) m_claim.store(Claim::ExitWorkedOff);
    }
    return !m_shutdownQueue.empty();
}

void ShutdownRoad::onDestroyComplete(uint32_t pluginId)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::onDestroyComplete";
    if (QELLog_isDebugEnabled(s_logger))
        OMBRIX_LOG(s_logger, 5, kFunction,
                   "onDestroyComplete is received from plugin id: " + std::to_string(pluginId));
    auto pending = std::find_if(m_pendingDestroyPlugins.begin(), m_pendingDestroyPlugins.end(),
                                [&](const auto& entry) { return PluginContainer::hasPluginId(entry, pluginId); });
    if (pending != m_pendingDestroyPlugins.end()) {
        std::shared_ptr<OrvanePluginMetadata> entry = *pending;
        m_pendingDestroyPlugins.erase(pending);
        releaseInstance(*entry, kFunction);
        m_container.prunePlugins(false);
    }
    cleanUpPlugins();
}

void ShutdownRoad::cleanUpPlugins()
{
    OMBRIX_LOG(s_logger, 4, "PluginContainer::cleanUpPlugins", std::string("Cleaning Up Plugins"));
    if (!m_exiting.load() || !m_pendingDestroyPlugins.empty() || !m_shutdownQueue.empty()) return;
    OrvanePluginVector plugins = m_container.getPlugins();
    if (std::any_of(plugins.begin(), plugins.end(),
                    [](const auto& p) { return PluginContainer::isPendingNonCorePlugin(p); }))
        return;
    exitRuntime();
}

void ShutdownRoad::exitRuntime()
{
    static const char* const kFunction = "PluginContainer::exitRuntime";
    OMBRIX_LOG(s_logger, 4, kFunction, std::string("Exiting Runtime"));
    for (const auto& plugin : m_container.getPlugins()) releaseInstance(*plugin, kFunction);
    OMBRIX_LOG(s_logger, 4, kFunction, std::string("Posting to exit"));
    // Queued rather than run here: code of a provider may still be in use
    // by the task that is running now.
    std::shared_ptr<PluginContainer> self = m_container.weak_from_this().lock();
    orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([self] {
        if (self) self->unloadContextProviders();
    });
    orvaneutils::WindowsMessageQueueHelper::postQuit(0);
}

// ---------------------------------------------------------------- the step events

shutdownPluginEvent::shutdownPluginEvent(std::shared_ptr<IPluginContainer> container,
                                         std::weak_ptr<PluginEventDispatcher> dispatcher, bool signOut)
    : m_container(std::move(container)), m_dispatcher(std::move(dispatcher)), m_signOut(signOut)
{
}

shutdownPluginEvent::~shutdownPluginEvent()
{
    if (m_holdsClaim && m_container) m_container->releaseShutdownEvent();
}

void shutdownPluginEvent::execute()
{
    std::shared_ptr<PluginEventDispatcher> dispatcher = m_dispatcher.lock();
    if (!dispatcher || !m_container) return;  // the destructor gives the claim back
    // The count is read under the dispatcher's lock; this event has already
    // left the queue, so any count is someone else's waiting event.
    if (dispatcher->pendingEventCount() == 0 && !m_container->shutdownNextPlugin(m_signOut)) {
        m_holdsClaim = false;
        m_container->releaseShutdownEvent();
        return;
    }
    dispatcher->enqueueEvent(std::make_shared<shutdownPluginEvent>(m_container, m_dispatcher, m_signOut));
    m_holdsClaim = false;
}

DestroyCompleteEvent::DestroyCompleteEvent(std::shared_ptr<IPluginContainer> container, uint32_t pluginId)
    : m_container(std::move(container)), m_pluginId(pluginId)
{
}

void DestroyCompleteEvent::execute()
{
    if (m_container) m_container->onDestroyComplete(m_pluginId);
}

void relaunchEvent::execute() { orvaneutils::SystemUtils::TriggerRestartProcess(); }
