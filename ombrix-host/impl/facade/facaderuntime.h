// What every facade mixin needs of the runtime object and carries of its own.
//
// A facade mixin (IOrvane<Iface>Impl) derives from its facade interface and
// from FacadeMixinData, and is a base of the runtime object, which implements
// getRuntime() once for all of them. The mixin forwards each method to the
// facade engine (internal/facadeengine.h); the engine reaches the runtime only
// through FacadeRuntime, so it can be driven by a fake in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class IPluginContainer;
class PluginEventDispatcher;

namespace facade {

class FacadeRuntime {
public:
    // The plug-in whose code made the call that returns to `returnAddress`, or
    // -1 when no plug-in library contains that address or the container is gone.
    virtual int32_t getCallerPluginId(const void* returnAddress) = 0;
    // Level test and record sink of the runtime's logging for plug-ins.
    virtual bool isLogLevelEnabled(int32_t level) = 0;
    virtual void logFacadeMessage(int32_t level, const char* sourceFile, const std::string& modulePath, int32_t line,
                                  const char* function, const std::wstring& message) = 0;

protected:
    ~FacadeRuntime() = default;
};

// The three values every mixin holds its own copy of, set once when the
// runtime object is built.
struct FacadeMixinData {
    std::weak_ptr<IPluginContainer> m_pluginContainer;
    std::shared_ptr<PluginEventDispatcher> m_dispatcher;
    uint32_t m_runtimeThreadId = 0;
};

// The end of a mixin list; it has no interface.
struct EndOfMixins {
    explicit EndOfMixins(const FacadeMixinData&) {}
};

// The runtime object's facade bases: every mixin of the list, each built with
// its own copy of the mixin data, in list order.
template <class... Mixins>
struct FacadeBases : public Mixins... {
    explicit FacadeBases(const FacadeMixinData& data) : Mixins(data)... {}

    // Calls f.template operator()<Mixin>() for each mixin that carries an
    // interface, in list order.
    template <class F>
    static void forEachMixin(F&& f)
    {
        (f.template operator()<Mixins>(), ...);
    }
};

}  // namespace facade
