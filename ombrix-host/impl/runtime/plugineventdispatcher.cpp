#include "ombrix-host/plugineventdispatcher.h"

#include <deque>
#include <exception>
#include <string>
#include <utility>

#include "impl/logsource.h"
#include "ombrix-host/iplugincontainer.h"
#include "orvaneutils/guard.h"
#include "orvaneutils/lock.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

OMBRIX_LOG_SOURCE(ombrixlog::kPluginEventDispatcher);

namespace {
QELLoggerHandle s_logger = QELLogger_getLogger("Ombrix-PluginEventDispatcher");
}

// What the dispatcher shares with its pump tasks. It goes when the dispatcher
// has gone and no task is left that could still reach it.
struct PluginEventDispatcher::State {
    mutable orvaneutils::Lock mutex;
    std::deque<std::shared_ptr<PluginEvent>> queue OMBRIX_GUARDED_BY(mutex);
    std::weak_ptr<IPluginContainer> container OMBRIX_GUARDED_BY(mutex);
    // The dispatcher, once it is known to be owned by a shared pointer.
    std::weak_ptr<PluginEventDispatcher> self OMBRIX_GUARDED_BY(mutex);
    bool owned OMBRIX_GUARDED_BY(mutex) = false;
    // Pump tasks posted and neither run nor dropped yet.
    size_t tickets OMBRIX_GUARDED_BY(mutex) = 0;
    bool dispatcherGone OMBRIX_GUARDED_BY(mutex) = false;

    bool unused() const OMBRIX_REQUIRES(mutex) { return dispatcherGone && tickets == 0; }

    // A task gives its ticket back; the last one after the dispatcher frees the state.
    static void returnTicket(State* state)
    {
        bool unusedNow;
        {
            orvaneutils::LockGuard lock(state->mutex);
            --state->tickets;
            unusedNow = state->unused();
        }
        if (unusedNow) delete state;
    }
};

namespace {

// Runs one event taken off the queue, outside the lock.
void runEvent(PluginEvent& event)
{
    orvaneutils::guardCall([&] { event.execute(); }, [](const char* what) {
        OMBRIX_LOG(s_logger, 2, "PluginEventDispatcher::pumpNextDispatcherTask",
                   std::string("Exception from a queued event, event dropped: ") + (what ? what : "unknown exception"));
    });
}

// The one pump task of one queued event: runs the oldest event, if the
// dispatcher is still there. Destroyed unrun, it only gives its ticket back.
class PumpTicket {
public:
    explicit PumpTicket(PluginEventDispatcher::State* state) noexcept : m_state(state) {}
    PumpTicket(PumpTicket&& other) noexcept : m_state(std::exchange(other.m_state, nullptr)) {}
    PumpTicket& operator=(PumpTicket&&) = delete;
    PumpTicket(const PumpTicket&) = delete;
    PumpTicket& operator=(const PumpTicket&) = delete;
    ~PumpTicket()
    {
        if (m_state) PluginEventDispatcher::State::returnTicket(m_state);
    }

    void operator()()
    {
        PluginEventDispatcher::State* state = std::exchange(m_state, nullptr);
        if (!state) return;
        // The dispatcher, when it is still there, stays so while its event
        // runs; the event goes before it.
        std::shared_ptr<PluginEventDispatcher> dispatcher;
        std::shared_ptr<PluginEvent> event;
        bool unusedNow;
        {
            // The ticket, the dispatcher and the oldest event in one step.
            orvaneutils::LockGuard lock(state->mutex);
            --state->tickets;
            if (!state->dispatcherGone) dispatcher = state->self.lock();
            if (dispatcher && !state->queue.empty()) {
                event = std::move(state->queue.front());
                state->queue.pop_front();
            }
            unusedNow = state->unused();
        }
        if (unusedNow) delete state;
        if (!dispatcher) return;
        OMBRIX_ASSERT_UI_THREAD();
        if (event) runEvent(*event);
    }

private:
    PluginEventDispatcher::State* m_state;
};

}  // namespace

PluginEventDispatcher::PluginEventDispatcher() : m_state(new State) {}

PluginEventDispatcher::~PluginEventDispatcher()
{
    std::deque<std::shared_ptr<PluginEvent>> unrun;
    bool unusedNow;
    {
        orvaneutils::LockGuard lock(m_state->mutex);
        m_state->dispatcherGone = true;
        unrun.swap(m_state->queue);
        m_state->container.reset();
        m_state->self.reset();
        unusedNow = m_state->unused();
    }
    if (unusedNow) delete m_state;
    // The events still queued go here, unrun, outside the lock.
}

void PluginEventDispatcher::enqueueEvent(std::shared_ptr<PluginEvent> event)
{
    if (!event) return;
    const bool uiReady = orvaneutils::WindowsMessageQueueHelper::isInitialized();
    State& state = *m_state;
    std::shared_ptr<IPluginContainer> container;
    bool owned;
    {
        orvaneutils::LockGuard lock(state.mutex);
        state.queue.push_back(std::move(event));
        container = state.container.lock();
        if (!state.owned) {
            // Asked until it is so: a dispatcher owned by a shared pointer stays so.
            std::weak_ptr<PluginEventDispatcher> self = weak_from_this();
            if (!self.expired()) {
                state.self = std::move(self);
                state.owned = true;
            }
        }
        owned = state.owned;
        if (uiReady && owned) ++state.tickets;
    }
    if (container && !container->allPluginsInitialised())
        OMBRIX_LOG(s_logger, 1, "PluginEventDispatcher::enqueueEvent",
                   "Plugins not started yet, some runtime message may get lost.");
    if (!uiReady) return;

    if (!owned) {
        // Without shared ownership a task could outlive the dispatcher; the
        // event stays queued rather than risk that.
        OMBRIX_LOG(s_logger, 2, "PluginEventDispatcher::enqueueEvent",
                   "The dispatcher is not owned by a shared pointer; no pump task posted.");
        return;
    }
    // Kept inside the task: a pump task allocates nothing.
    orvaneutils::WindowsMessageQueueHelper::postTask(PumpTicket(m_state));
}

void PluginEventDispatcher::pumpNextDispatcherTask()
{
    OMBRIX_ASSERT_UI_THREAD();
    std::shared_ptr<PluginEvent> event;
    {
        orvaneutils::LockGuard lock(m_state->mutex);
        if (m_state->queue.empty()) return;
        event = std::move(m_state->queue.front());
        m_state->queue.pop_front();
    }
    runEvent(*event);
}

size_t PluginEventDispatcher::pendingEventCount() const
{
    orvaneutils::LockGuard lock(m_state->mutex);
    return m_state->queue.size();
}

void PluginEventDispatcher::setHostValue(uint32_t hostValue) { m_hostValue = hostValue; }

uint32_t PluginEventDispatcher::hostValue() const { return m_hostValue; }

void PluginEventDispatcher::setPluginContainer(std::weak_ptr<IPluginContainer> container)
{
    orvaneutils::LockGuard lock(m_state->mutex);
    m_state->container = std::move(container);
}
