// The runtime's own events: the steps of a shutdown, sign-out or relaunch and
// the notifications the host and plug-ins send through IOmbrix.
//
// Each is built on the thread that made the request, handed to the
// dispatcher inside a std::shared_ptr and executed later, once, on the
// user-interface thread (one event per dispatcher task); an event still
// queued when the dispatcher goes is destroyed unrun. Each holds the
// container strongly, so the container lives until every queued runtime
// event has run or been discarded. An event owns its BSTRs (freed when it is
// destroyed) and its shared pointers.
#pragma once

#include <cstdint>
#include <memory>

#include "com/bstr.h"
#include "impl/pluginevent.h"

class IPluginContainer;
class PluginEventDispatcher;
struct OrvaneSelectionContextStruct;

// One step of a shutdown: when no other event is waiting, the container shuts
// down its next plug-in; the event then queues its successor at the back of
// the dispatcher's queue until no plug-in is left. So each task shuts down
// at most one plug-in, and events that plug-ins queue meanwhile run first.
// The last step gives back the container's shutdown-event claim (as does a
// step whose dispatcher has gone, or that is destroyed unrun).
class __attribute__((visibility("default"))) shutdownPluginEvent final : public PluginEvent {
public:
    shutdownPluginEvent(std::shared_ptr<IPluginContainer> container, std::weak_ptr<PluginEventDispatcher> dispatcher,
                        bool signOut);
    ~shutdownPluginEvent() override;
    shutdownPluginEvent(const shutdownPluginEvent&) = delete;
    shutdownPluginEvent& operator=(const shutdownPluginEvent&) = delete;
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
    std::weak_ptr<PluginEventDispatcher> m_dispatcher;
    bool m_signOut;
    bool m_holdsClaim = true;  // false once a successor carries the claim on
};

// A plug-in (or the host, with ID -1) reports a deferred destruction done.
class __attribute__((visibility("default"))) DestroyCompleteEvent final : public PluginEvent {
public:
    DestroyCompleteEvent(std::shared_ptr<IPluginContainer> container, uint32_t pluginId);
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
    uint32_t m_pluginId;
};

// Asks for the client to be started again (orvaneutils::SystemUtils).
class __attribute__((visibility("default"))) relaunchEvent final : public PluginEvent {
public:
    void execute() override;
};

class __attribute__((visibility("default"))) notifyLoginEvent final : public PluginEvent {
public:
    explicit notifyLoginEvent(std::shared_ptr<IPluginContainer> container);
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
};

// Takes ownership of `message` (may be null).
class __attribute__((visibility("default"))) sendBroadcastEvent final : public PluginEvent {
public:
    sendBroadcastEvent(std::shared_ptr<IPluginContainer> container, BSTR message);
    ~sendBroadcastEvent() override;
    sendBroadcastEvent(const sendBroadcastEvent&) = delete;
    sendBroadcastEvent& operator=(const sendBroadcastEvent&) = delete;
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
    BSTR m_message;
};

// Hands a plug-in's own call back to it. Takes ownership of `text`.
class __attribute__((visibility("default"))) DelegateLocalEvent final : public PluginEvent {
public:
    DelegateLocalEvent(std::shared_ptr<IPluginContainer> container, BSTR text, int32_t first, int32_t second,
                       uint32_t pluginId);
    ~DelegateLocalEvent() override;
    DelegateLocalEvent(const DelegateLocalEvent&) = delete;
    DelegateLocalEvent& operator=(const DelegateLocalEvent&) = delete;
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
    BSTR m_text;
    int32_t m_first;
    int32_t m_second;
    uint32_t m_pluginId;
};

class __attribute__((visibility("default"))) appStateChangedEvent final : public PluginEvent {
public:
    appStateChangedEvent(std::shared_ptr<IPluginContainer> container, int32_t state);
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
    int32_t m_state;
};

// Takes ownership of `text`.
class __attribute__((visibility("default"))) defaultActionEvent final : public PluginEvent {
public:
    defaultActionEvent(std::shared_ptr<IPluginContainer> container,
                       std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR text);
    ~defaultActionEvent() override;
    defaultActionEvent(const defaultActionEvent&) = delete;
    defaultActionEvent& operator=(const defaultActionEvent&) = delete;
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
    std::shared_ptr<OrvaneSelectionContextStruct> m_context;
    BSTR m_text;
};
