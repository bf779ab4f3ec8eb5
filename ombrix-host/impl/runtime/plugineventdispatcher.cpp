#include "ombrix-host/plugineventdispatcher.h"

#include <exception>
#include <string>
#include <utility>

#include "impl/logsource.h"
#include "ombrix-host/iplugincontainer.h"
#include "orvaneutils/guard.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

OMBRIX_LOG_SOURCE(ombrixlog::kPluginEventDispatcher);

namespace {
QELLoggerHandle s_logger = QELLogger_getLogger("Ombrix-PluginEventDispatcher");
}

PluginEventDispatcher::PluginEventDispatcher() = default;

PluginEventDispatcher::~PluginEventDispatcher() = default;

void PluginEventDispatcher::enqueueEvent(std::shared_ptr<PluginEvent> event)
{
    if (!event) return;
    std::weak_ptr<IPluginContainer> containerRef;
    {
        orvaneutils::LockGuard lock(m_mutex);
        containerRef = m_pluginContainer;
        m_eventQueue.push_back(std::move(event));
    }
    if (std::shared_ptr<IPluginContainer> container = containerRef.lock()) {
        if (!container->allPluginsInitialised())
            OMBRIX_LOG(s_logger, 1, "PluginEventDispatcher::enqueueEvent",
                       "Plugins not started yet, some runtime message may get lost.");
    }
    if (!orvaneutils::WindowsMessageQueueHelper::isInitialized()) return;

    std::weak_ptr<PluginEventDispatcher> self = weak_from_this();
    if (self.expired()) {
        // Without shared ownership a task could outlive the dispatcher; the
        // event stays queued rather than risk that.
        OMBRIX_LOG(s_logger, 2, "PluginEventDispatcher::enqueueEvent",
                   "The dispatcher is not owned by a shared pointer; no pump task posted.");
        return;
    }
    // Kept inside the task: a pump task allocates nothing.
    orvaneutils::WindowsMessageQueueHelper::postTask([self = std::move(self)] {
        if (std::shared_ptr<PluginEventDispatcher> dispatcher = self.lock()) dispatcher->pumpNextDispatcherTask();
    });
}

void PluginEventDispatcher::pumpNextDispatcherTask()
{
    OMBRIX_ASSERT_UI_THREAD();
    std::shared_ptr<PluginEvent> event;
    {
        orvaneutils::LockGuard lock(m_mutex);
        if (m_eventQueue.empty()) return;
        event = std::move(m_eventQueue.front());
        m_eventQueue.pop_front();
    }
    orvaneutils::guardCall([&] { event->execute(); }, [](const char* what) {
        OMBRIX_LOG(s_logger, 2, "PluginEventDispatcher::pumpNextDispatcherTask",
                   std::string("Exception from a queued event, event dropped: ") + (what ? what : "unknown exception"));
    });
}

size_t PluginEventDispatcher::pendingEventCount() const
{
    orvaneutils::LockGuard lock(m_mutex);
    return m_eventQueue.size();
}

void PluginEventDispatcher::setHostValue(uint32_t hostValue) { m_hostValue = hostValue; }

uint32_t PluginEventDispatcher::hostValue() const { return m_hostValue; }

void PluginEventDispatcher::setPluginContainer(std::weak_ptr<IPluginContainer> container)
{
    orvaneutils::LockGuard lock(m_mutex);
    m_pluginContainer = std::move(container);
}
