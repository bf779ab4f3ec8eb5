/*
 * Runs a shutdown as a chain of queued steps and delivers notifications to the plug-in container.
 * A shutdown step either ends the chain or queues a successor, and the container's shutdown-event
 * claim passes along with it until one step gives it back. The other events make one call each, on
 * the container or, for a relaunch, on SystemUtils. Events holding a BSTR free it in their
 * destructor.
 */
#include "impl/runtimeevents.h"

#include <utility>

#include "impl/iplugincontainer.h"
#include "impl/plugineventdispatcher.h"
#include "ombrix/orvaneselectioncontext.h"
#include "orvaneutils/systemutils.h"

// ---------------------------------------------------------------- shutdown

shutdownPluginEvent::shutdownPluginEvent(std::shared_ptr<IPluginContainer> container,
                                         std::weak_ptr<PluginEventDispatcher> dispatcher, bool signOut)
    : m_container(std::move(container)), m_dispatcher(std::move(dispatcher)), m_signOut(signOut)
{
}

// Covers a step dropped before it ran and one whose execute() returned early. Where the claim was
// released or passed on, the flag is already false, so it is not given back twice.
shutdownPluginEvent::~shutdownPluginEvent()
{
    if (m_holdsClaim && m_container) m_container->releaseShutdownEvent();
}

// With two other events waiting, the count is 2, so shutdownNextPlugin() is not called at all and
// the successor queues behind those two. Only with a count of 0 is the container asked, and its
// false ends the chain.
void shutdownPluginEvent::execute()
{
    // The local pointer keeps the dispatcher alive for the rest of this step.
    std::shared_ptr<PluginEventDispatcher> dispatcher = m_dispatcher.lock();
    if (!dispatcher || !m_container) return;  // the destructor gives the claim back
    // The count is read under the dispatcher's lock; this event has already
    // left the queue, so any count is someone else's waiting event.
    if (dispatcher->pendingEventCount() == 0 && !m_container->shutdownNextPlugin(m_signOut)) {
        // Cleared first, so that the destructor does not release the claim a second time.
        m_holdsClaim = false;
        m_container->releaseShutdownEvent();
        return;
    }
    // The successor starts with its own m_holdsClaim set, so this step only drops its flag and
    // does not release the claim.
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

// Needs no container, so this event also works when none exists any more.
void relaunchEvent::execute() { orvaneutils::SystemUtils::TriggerRestartProcess(); }

// ---------------------------------------------------------------- notifications

notifyLoginEvent::notifyLoginEvent(std::shared_ptr<IPluginContainer> container) : m_container(std::move(container)) {}

void notifyLoginEvent::execute()
{
    if (m_container) m_container->loginPlugins();
}

// Takes over the pointer without copying it; the caller must leave the string alone from here on.
sendBroadcastEvent::sendBroadcastEvent(std::shared_ptr<IPluginContainer> container, BSTR message)
    : m_container(std::move(container)), m_message(message)
{
}

sendBroadcastEvent::~sendBroadcastEvent() { SysFreeString(m_message); }

void sendBroadcastEvent::execute()
{
    if (m_container) m_container->broadcast(m_message);
}

DelegateLocalEvent::DelegateLocalEvent(std::shared_ptr<IPluginContainer> container, BSTR text, int32_t first,
                                       int32_t second, uint32_t pluginId)
    : m_container(std::move(container)), m_text(text), m_first(first), m_second(second), m_pluginId(pluginId)
{
}

DelegateLocalEvent::~DelegateLocalEvent() { SysFreeString(m_text); }

// The stored ID selects the plug-in, and the result of the call is deliberately discarded.
void DelegateLocalEvent::execute()
{
    // No running plug-in with the ID (the host's own call, or a plug-in
    // released meanwhile): nothing to do, and nobody to tell.
    if (m_container) (void)m_container->invokePlugin(m_pluginId, m_text, m_first, m_second);
}

appStateChangedEvent::appStateChangedEvent(std::shared_ptr<IPluginContainer> container, int32_t state)
    : m_container(std::move(container)), m_state(state)
{
}

void appStateChangedEvent::execute()
{
    if (m_container) m_container->notifyAppStateChanged(m_state);
}

// Holding the context by shared pointer keeps it valid while the event waits in the queue.
defaultActionEvent::defaultActionEvent(std::shared_ptr<IPluginContainer> container,
                                       std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR text)
    : m_container(std::move(container)), m_context(std::move(context)), m_text(text)
{
}

// Runs after execute() has returned, so the container can read the text during the whole call.
defaultActionEvent::~defaultActionEvent() { SysFreeString(m_text); }

void defaultActionEvent::execute()
{
    if (m_container) m_container->fireDefaultAction(m_context, m_text);
}
