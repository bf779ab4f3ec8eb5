// The runtime's own notification events: what the host and plug-ins send
// through IOmbrix (the steps of a shutdown are the road's, impl/container/shutdownroad.h).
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
#include <tuple>
#include <utility>

#include "com/bstr.h"
#include "ombrix-host/hostexport.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/pluginevent.h"

struct OrvaneSelectionContextStruct;

namespace runtimeevents {

// A BSTR the event took over: freed with the event, whether it ran or not.
class OwnedBstr {
public:
    explicit OwnedBstr(BSTR text) : m_text(text) {}
    ~OwnedBstr() { SysFreeString(m_text); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

// One later call of the container's `Method` with the fields, in the
// method's argument order. The call's result has nobody to go to.
template <auto Method, class... Fields>
class OMBRIX_HOST_API ContainerCallEvent final : public PluginEvent {
public:
    template <class... Args>
    explicit ContainerCallEvent(std::shared_ptr<IPluginContainer> container, Args&&... fields)
        : m_container(std::move(container)), m_fields(std::forward<Args>(fields)...)
    {
    }
    ContainerCallEvent(const ContainerCallEvent&) = delete;
    ContainerCallEvent& operator=(const ContainerCallEvent&) = delete;

    void execute() override
    {
        if (!m_container) return;
        std::apply([this](const Fields&... fields) { (void)(m_container.get()->*Method)(fields...); }, m_fields);
    }

private:
    std::shared_ptr<IPluginContainer> m_container;
    std::tuple<Fields...> m_fields;
};

}  // namespace runtimeevents

using notifyLoginEvent = runtimeevents::ContainerCallEvent<&IPluginContainer::loginPlugins>;
// Takes ownership of the message (may be null).
using sendBroadcastEvent = runtimeevents::ContainerCallEvent<&IPluginContainer::broadcast, runtimeevents::OwnedBstr>;
// Hands a plug-in's own call back to it: (plug-in ID, text, first, second);
// takes ownership of the text. No running plug-in with the ID (the host's own
// call, or a plug-in released meanwhile): nothing to do, and nobody to tell.
using DelegateLocalEvent = runtimeevents::ContainerCallEvent<&IPluginContainer::invokePlugin, uint32_t,
                                                             runtimeevents::OwnedBstr, int32_t, int32_t>;
using appStateChangedEvent = runtimeevents::ContainerCallEvent<&IPluginContainer::notifyAppStateChanged, int32_t>;
// Takes ownership of the text.
using defaultActionEvent =
    runtimeevents::ContainerCallEvent<&IPluginContainer::fireDefaultAction,
                                      std::shared_ptr<OrvaneSelectionContextStruct>, runtimeevents::OwnedBstr>;
