// PluginEventDispatcher: the one first-in, first-out queue of plug-in events,
// drained on the user-interface thread.
//
// enqueueEvent may be called from any thread and returns at once: the event
// is appended under the dispatcher's lock and one pump task is posted to the
// UI loop (when the loop is initialised; otherwise the event waits for the
// task of a later enqueue). Each pump task runs at most one event, the oldest,
// outside the lock, so an event may enqueue further events and the UI thread
// returns to its loop between events. Events never run synchronously inside
// enqueueEvent, not even on the UI thread.
//
// Ownership: create the dispatcher with std::make_shared. Pump tasks hold it
// only weakly: a task that reaches the loop after the dispatcher has gone does
// nothing, and events still queued then are destroyed unrun. A task that finds
// it alive keeps it alive while its event runs. The dispatcher holds the
// container weakly, for the warning about events queued before the plug-ins
// are initialised.
//
// The queue, its lock and the weak references live in a small state object
// that the pump tasks share with the dispatcher: a task holds it by a plain
// pointer and the count of tasks not yet run or dropped, kept under the
// queue's lock, says when the last of them is gone. So posting a task and
// running it take no reference count of their own; only a task that runs an
// event takes a strong reference to the dispatcher for that event.
//
// An exception that escapes an event's execute is caught and logged at level
// 2; the event is dropped and pumping goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <atomic>

#include "ombrix-host/pluginevent.h"
#include "ombrix-host/hostexport.h"

class IPluginContainer;

class OMBRIX_HOST_API PluginEventDispatcher
    : public std::enable_shared_from_this<PluginEventDispatcher> {
public:
    PluginEventDispatcher();
    ~PluginEventDispatcher();
    PluginEventDispatcher(const PluginEventDispatcher&) = delete;
    PluginEventDispatcher& operator=(const PluginEventDispatcher&) = delete;

    // Any thread. A null event is ignored.
    void enqueueEvent(std::shared_ptr<PluginEvent> event);
    // UI thread (asserted), from the posted task: runs the oldest event, if any.
    void pumpNextDispatcherTask();
    // The number of events queued and not yet taken by a pump task. Any thread.
    size_t pendingEventCount() const;

    // Set by the host object during its initialisation, before plug-ins run.
    void setHostValue(uint32_t hostValue);
    uint32_t hostValue() const;
    void setPluginContainer(std::weak_ptr<IPluginContainer> container);

    struct State;

private:
    std::atomic<uint32_t> m_hostValue{0};
    // The queue and what the pump tasks share (see above); set once by the
    // constructor.
    State* const m_state;
};
