// What the facade frame needs of the runtime object.
//
// The runtime object derives from FacadeRuntime and from every facade mixin
// (IOrvane<Iface>Impl, see facademixin.h); a mixin holds no data of its own
// and reaches the runtime through getRuntime(), which the runtime object
// implements once for all of them. The container, the dispatcher and the
// runtime thread's ID are kept here, once for the whole object, set when the
// runtime object is built and never changed afterwards, so any thread may
// read them. The frame reaches the runtime only through this class, so it
// can be driven by a fake in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class IPluginContainer;
class PluginEventDispatcher;

namespace facade {

class FacadeRuntime {
public:
    // Held weakly: the runtime never keeps the container alive.
    const std::weak_ptr<IPluginContainer>& pluginContainer() const { return m_pluginContainer; }
    PluginEventDispatcher* dispatcher() const { return m_dispatcher.get(); }
    // The thread every facade method must be called on.
    uint32_t runtimeThreadId() const { return m_runtimeThreadId; }

    // The plug-in whose code made the call that returns to `returnAddress`, or
    // -1 when no plug-in library contains that address or the container is gone.
    virtual int32_t getCallerPluginId(const void* returnAddress) = 0;
    // The same answer, asked by the frame on the runtime thread with the
    // container it has locked for the call, so that the lookup neither locks
    // it again nor leaves the thread's own state. The runtime object answers
    // it from a cache of the last calling library.
    virtual int32_t callerPluginIdOnRuntimeThread(IPluginContainer& container, const void* returnAddress)
    {
        (void)container;
        return getCallerPluginId(returnAddress);
    }
    // Level test and record sink of the runtime's logging for plug-ins.
    virtual bool isLogLevelEnabled(int32_t level) = 0;
    virtual void logFacadeMessage(int32_t level, const char* sourceFile, const std::string& modulePath, int32_t line,
                                  const char* function, const std::wstring& message) = 0;

protected:
    FacadeRuntime(std::weak_ptr<IPluginContainer> container, std::shared_ptr<PluginEventDispatcher> dispatcher,
                  uint32_t runtimeThreadId)
        : m_pluginContainer(std::move(container)),
          m_dispatcher(std::move(dispatcher)),
          m_runtimeThreadId(runtimeThreadId)
    {
    }
    ~FacadeRuntime() = default;

    // Released in reverse order: the dispatcher first, then the container.
    const std::weak_ptr<IPluginContainer> m_pluginContainer;
    const std::shared_ptr<PluginEventDispatcher> m_dispatcher;
    const uint32_t m_runtimeThreadId;
};

// The end of a mixin list; it has no interface.
struct EndOfMixins {};

// The runtime object's facade bases: every mixin of the list, in list order.
template <class... Mixins>
struct FacadeBases : public Mixins... {
    // Calls f.template operator()<Mixin>() for each entry of the list, in
    // list order (EndOfMixins included: it has no Interface).
    template <class F>
    static void forEachMixin(F&& f)
    {
        (f.template operator()<Mixins>(), ...);
    }
};

}  // namespace facade
