/*
 * Turns notification requests into later calls on the plug-in container: a constructor stores the
 * container and the arguments, and execute() passes them on in a single call. The classes that
 * take a BSTR also have a destructor that frees it, so the text outlives the call made with it.
 * With a null container execute() does nothing, but the text is still freed.
 */
#include "impl/runtime/runtimeevents.h"

#include <utility>

#include "ombrix-host/iplugincontainer.h"
#include "ombrix/orvaneselectioncontext.h"

// ---------------------------------------------------------------- notifications

notifyLoginEvent::notifyLoginEvent(std::shared_ptr<IPluginContainer> container) : m_container(std::move(container)) {}

void notifyLoginEvent::execute()
{
    if (m_container) m_container->loginPlugins();
}

// Keeps the pointer itself, not a copy, so the caller must not free the message after this.
sendBroadcastEvent::sendBroadcastEvent(std::shared_ptr<IPluginContainer> container, BSTR message)
    : m_container(std::move(container)), m_message(message)
{
}

// SysFreeString accepts null, so an event without a message needs no test.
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

// The plug-in ID comes last in the constructor but first in the container call.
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

// The shared context stays alive at least until this event is destroyed, even if the requester
// lets go of it first.
defaultActionEvent::defaultActionEvent(std::shared_ptr<IPluginContainer> container,
                                       std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR text)
    : m_container(std::move(container)), m_context(std::move(context)), m_text(text)
{
}

defaultActionEvent::~defaultActionEvent() { SysFreeString(m_text); }

void defaultActionEvent::execute()
{
    if (m_container) m_container->fireDefaultAction(m_context, m_text);
}
