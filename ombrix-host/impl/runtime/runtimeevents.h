// The runtime's own notification events: what the host and plug-ins send
// through IOmbrix (the steps of a shutdown are the road's, impl/shutdownroad.h).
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
#include "ombrix-host/pluginevent.h"
#include "ombrix-host/hostexport.h"

class IPluginContainer;
struct OrvaneSelectionContextStruct;

class OMBRIX_HOST_API notifyLoginEvent final : public PluginEvent {
public:
    explicit notifyLoginEvent(std::shared_ptr<IPluginContainer> container);
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
};

// Takes ownership of `message` (may be null).
class OMBRIX_HOST_API sendBroadcastEvent final : public PluginEvent {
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
class OMBRIX_HOST_API DelegateLocalEvent final : public PluginEvent {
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

class OMBRIX_HOST_API appStateChangedEvent final : public PluginEvent {
public:
    appStateChangedEvent(std::shared_ptr<IPluginContainer> container, int32_t state);
    void execute() override;

private:
    std::shared_ptr<IPluginContainer> m_container;
    int32_t m_state;
};

// Takes ownership of `text`.
class OMBRIX_HOST_API defaultActionEvent final : public PluginEvent {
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
