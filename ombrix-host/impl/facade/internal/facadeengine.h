// The facade call engine: the one frame that every facade method of the
// runtime object runs, written once.
//
// A facade method is declared by one line of its interface's table (see the
// OMBRIX_FACADE_* macros at the end): its name, its delivery kind, which
// argument is the routing ID (and its name for messages), which argument is
// qualified, and its rule keys. The mixin method is a one-line forward,
// OMBRIX_FACADE_CALL, which takes the return address in the method's own body
// so that the engine can tell which plug-in called.
//
// The frame, in order: the thread check (off the runtime thread: a level-2
// record and a std::runtime_error, nothing delivered); the not-initialised
// warning; the rule step where the method has rule keys (which may drop the
// call); the qualification of the caller's own IDs (the one argument its table
// line names, and more through a hand-written Spec's qualifyMore); then one
// delivery:
//   - routed: a directed call, at once, to the plug-in named by the routing
//     ID's top byte, with the routing ID reduced to its low 24 bits; a routing
//     ID of -1 queues an event for every implementer instead, or, when the
//     method takes a raw out-pointer, calls every implementer at once;
//   - queued: an event for every implementer, run later on the UI thread; the
//     call returns before any plug-in sees it;
//   - broadcast: every implementer at once, inside the call.
// The method always returns S_OK. On the directed and broadcast paths an
// exception from a plug-in reaches the calling plug-in; in a queued event each
// implementer's call is guarded, so one throwing plug-in costs the others
// nothing. By-value arguments are the method's own parameters and are released
// on every path when it returns or throws.
//
// Everything runs on the runtime (UI) thread and takes no lock of its own.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/bstr.h"
#include "impl/facade/facaderuntime.h"
#include "impl/hostexport.h"
#include "impl/iplugincontainer.h"
#include "impl/pluginevent.h"
#include "impl/plugineventdispatcher.h"
#include "impl/uirulemap.h"
#include "ombrix/iorvaneplugin.h"
#include "ryx/threadutils.h"

namespace facade {

enum class Delivery { Routed, Queued, Broadcast };

// How a rule key ties to an argument: a condition compares a wide-string
// argument; an action overrides one as a number, a boolean or a text.
enum class RuleUse { Condition, Number, Bool, Text };

struct RuleKey {
    const wchar_t* name;
    int arg;
    RuleUse use;
};

struct RuleTable {
    std::span<const RuleKey> conditions;
    std::span<const RuleKey> actions;
};

constexpr uint32_t kAllImplementers = 0xFFFFFFFFu;

// Whether a table line names rule keys, decided by the argument's type (an
// address comparison is not a constant expression in every build).
constexpr bool hasRuleTable(std::nullptr_t) { return false; }
constexpr bool hasRuleTable(const RuleTable*) { return true; }

// ---------------------------------------------------------------- logging

// The record sink of the frame, after the level test: the traced form (levels
// 1 to 3) also writes to an attached debugger (stderr here).
OMBRIX_HOST_API void writeFacadeLog(FacadeRuntime* runtime, int32_t level, bool traced, const char* sourceFile, int32_t line,
                    const std::string& function, const std::wstring& message);
// The full path of the host library's own file, under its unversioned name
// (.../libombrix.so for .../libombrix.so.1.0.0).
OMBRIX_HOST_API const std::string& hostModulePath();
OMBRIX_HOST_API std::wstring widen(const char* text);
// _wtoi, clamped to the 32-bit range: leading white space, an optional sign,
// decimal digits up to the first other character; 0 without digits.
OMBRIX_HOST_API int32_t ruleNumber(const std::wstring& text);
// The text a wide-string argument holds for a rule condition (null reads as empty).
inline bool ruleTextEquals(const wchar_t* argument, const std::wstring& value)
{
    return argument ? value == argument : value.empty();
}
// Logs an exception that a plug-in let escape from a queued call.
OMBRIX_HOST_API void logEscapedException(const char* implName, const char* method, const char* what);

template <class Spec>
std::string qualifiedFunction(const char* function)
{
    return std::string(Spec::Facade::implName) + "::" + function;
}

template <class Spec, class MakeMessage>
void facadeLog(FacadeRuntime* runtime, int32_t level, int32_t line, const char* function, MakeMessage&& makeMessage)
{
    if (!runtime->isLogLevelEnabled(level)) return;
    writeFacadeLog(runtime, level, level <= 3, Spec::Facade::sourceFile, line, qualifiedFunction<Spec>(function),
                   makeMessage());
}

// ---------------------------------------------------------------- argument kinds

template <class T>
inline constexpr bool isWideText = std::is_same_v<T, const wchar_t*> || std::is_same_v<T, wchar_t*>;
template <class T>
inline constexpr bool isOutPointer = std::is_pointer_v<T> && !isWideText<T>;

// How an argument is kept inside a queued event and handed to each implementer.
// Wide strings become a BSTR the event owns; everything else is a copy (a
// shared pointer one more reference, a descriptor its own deep copy). Raw
// out-pointers are refused: nothing may be written through them after the
// call has returned.
template <class T>
struct EventField {
    static_assert(!isOutPointer<T>, "a raw out-pointer can never be stored in a queued event");
    using type = T;
    static const T& make(const T& value) { return value; }
    static const T& pass(const T& stored) { return stored; }
};

template <class T>
    requires isWideText<T>
struct EventField<T> {
    using type = CComBSTR;
    static CComBSTR make(const wchar_t* value)
    {
        CComBSTR copy;
        copy.m_str = value ? SysAllocString(value) : nullptr;
        return copy;
    }
    static T pass(const CComBSTR& stored) { return stored.m_str; }
};

template <class M>
struct MethodTraits;
template <class I, class... P>
struct MethodTraits<HRESULT (I::*)(P...)> {
    using Interface = I;
    using Params = std::tuple<P...>;
    static constexpr bool hasOutPointer = (isOutPointer<P> || ...);
};

template <class Spec>
using InterfaceOf = typename MethodTraits<std::remove_cv_t<decltype(Spec::method)>>::Interface;
template <class Spec>
using ParamsOf = typename MethodTraits<std::remove_cv_t<decltype(Spec::method)>>::Params;
template <class Spec>
inline constexpr bool hasOutPointer = MethodTraits<std::remove_cv_t<decltype(Spec::method)>>::hasOutPointer;

// Calls `f(std::get<I>(t))` for the one element whose index is `index`.
template <class Tuple, class F>
void withElement(Tuple& t, int index, F&& f)
{
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((static_cast<int>(I) == index ? (f(std::get<I>(t)), 0) : 0), ...);
    }(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// Compile-time check of a rule table against the method's argument types.
template <class Params>
constexpr bool ruleKeyFits(const RuleKey& key)
{
    bool fits = false;
    [&]<size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                using T = std::tuple_element_t<I, Params>;
                if (static_cast<int>(I) != key.arg) return;
                switch (key.use) {
                case RuleUse::Condition:
                case RuleUse::Text: fits = isWideText<T>; break;
                case RuleUse::Bool: fits = std::is_same_v<T, bool>; break;
                case RuleUse::Number: fits = std::is_integral_v<T> && !std::is_same_v<T, bool>; break;
                }
            }(),
            ...);
    }(std::make_index_sequence<std::tuple_size_v<Params>>{});
    return fits;
}

template <class Spec>
constexpr bool rulesFit()
{
    if constexpr (!Spec::hasRules) {
        return true;
    } else {
        for (const auto& key : Spec::rules->conditions)
            if (key.use != RuleUse::Condition || !ruleKeyFits<ParamsOf<Spec>>(key)) return false;
        for (const auto& key : Spec::rules->actions)
            if (key.use == RuleUse::Condition || !ruleKeyFits<ParamsOf<Spec>>(key)) return false;
        return true;
    }
}

// The caller's plug-in ID, looked up at most once per call.
class CallerId {
public:
    CallerId(FacadeRuntime* runtime, const void* returnAddress) : m_runtime(runtime), m_returnAddress(returnAddress) {}
    int32_t get()
    {
        if (!m_known) {
            m_id = m_runtime->getCallerPluginId(m_returnAddress);
            m_known = true;
        }
        return m_id;
    }
    // The top byte a qualified ID receives: an unidentified caller, and one
    // whose ID does not fit in 8 bits, both get 0xFF.
    uint32_t topByte()
    {
        int32_t id = get();
        return (id < 0 || id > 255) ? 0xFFu : static_cast<uint32_t>(id);
    }

private:
    FacadeRuntime* m_runtime;
    const void* m_returnAddress;
    int32_t m_id = -1;
    bool m_known = false;
};

// ---------------------------------------------------------------- events

// The one event class of every facade method that can be queued; the names
// the interfaces use (IOrvaneToolbarNamespace::addToolbarButtonEvent, ...) are
// aliases of it.
template <class Spec>
class FacadeEvent final : public PluginEvent {
    using Params = ParamsOf<Spec>;

    template <class T>
    struct FieldsOf;
    template <class... P>
    struct FieldsOf<std::tuple<P...>> {
        using type = std::tuple<typename EventField<P>::type...>;
    };

public:
    using Fields = typename FieldsOf<Params>::type;

    template <class... A>
    FacadeEvent(FacadeRuntime* runtime, std::weak_ptr<IPluginContainer> container, A&... args)
        : m_runtime(runtime),
          m_iid(Spec::Facade::iid),
          m_container(std::move(container)),
          m_fields(EventField<std::remove_cvref_t<A>>::make(args)...)
    {
    }

    void execute() override
    {
        std::shared_ptr<IPluginContainer> container = m_container.lock();
        if (!container) return;
        std::vector<CComPtr<IOrvanePlugin>> plugins = container->getPluginsForInterface(m_iid);
        for (auto& plugin : plugins) {
            if (!plugin) continue;
            InterfaceOf<Spec>* iface = nullptr;
            if (FAILED(plugin->QueryInterface(m_iid, reinterpret_cast<void**>(&iface))) || !iface) continue;
            try {
                callWith(iface);
            } catch (const std::exception& e) {
                logEscapedException(Spec::Facade::implName, Spec::name, e.what());
            } catch (...) {
                logEscapedException(Spec::Facade::implName, Spec::name, nullptr);
            }
            iface->Release();
        }
    }

    FacadeRuntime* runtime() const { return m_runtime; }
    const GUID& iid() const { return m_iid; }
    const Fields& fields() const { return m_fields; }

private:
    void callWith(InterfaceOf<Spec>* iface)
    {
        [&]<size_t... I>(std::index_sequence<I...>) {
            (iface->*Spec::method)(EventField<std::tuple_element_t<I, Params>>::pass(std::get<I>(m_fields))...);
        }(std::make_index_sequence<std::tuple_size_v<Params>>{});
    }

    FacadeRuntime* m_runtime;
    GUID m_iid;
    std::weak_ptr<IPluginContainer> m_container;
    Fields m_fields;
};

// ---------------------------------------------------------------- the frame

namespace detail {

// Every implementer of the interface, at once, with the arguments as they are.
template <class Spec, class Values>
void broadcast(IPluginContainer& container, Values& values)
{
    std::vector<CComPtr<IOrvanePlugin>> plugins = container.getPluginsForInterface(Spec::Facade::iid);
    for (auto& plugin : plugins) {
        if (!plugin) continue;
        InterfaceOf<Spec>* iface = nullptr;
        if (FAILED(plugin->QueryInterface(Spec::Facade::iid, reinterpret_cast<void**>(&iface))) || !iface) continue;
        CComPtr<InterfaceOf<Spec>> held;
        held.Attach(iface);  // released even when the plug-in throws
        std::apply([&](auto&... args) { (iface->*Spec::method)(args...); }, values);
    }
}

// The same slot on one plug-in, the routing ID replaced by its local part.
template <class Spec, class Values>
void callDirected(InterfaceOf<Spec>* iface, Values& values, uint32_t localId)
{
    using Params = ParamsOf<Spec>;
    [&]<size_t... I>(std::index_sequence<I...>) {
        (iface->*Spec::method)([&]() -> decltype(auto) {
            if constexpr (static_cast<int>(I) == Spec::routeArg)
                return static_cast<std::tuple_element_t<I, Params>>(localId);
            else
                return (std::get<I>(values));
        }()...);
    }(std::make_index_sequence<std::tuple_size_v<Params>>{});
}

template <class Spec, class Values>
void queue(FacadeMixinData& self, FacadeRuntime* runtime, CallerId& caller, int32_t line, Values& values)
{
    std::shared_ptr<PluginEvent> event = std::apply(
        [&](auto&... args) { return std::make_shared<FacadeEvent<Spec>>(runtime, self.m_pluginContainer, args...); },
        values);
    facadeLog<Spec>(runtime, 6, line, Spec::name, [&] {
        return L"Enqueuing event - CallerPluginID=" + std::to_wstring(static_cast<uint32_t>(caller.get()));
    });
    if (self.m_dispatcher) self.m_dispatcher->enqueueEvent(event);
}

template <class T>
void setNumber(T& arg, int32_t value)
{
    if constexpr (std::is_same_v<T, bool>) {
        arg = value != 0;
    } else if constexpr (std::is_integral_v<T>) {
        // Sign-extended into pointer-sized words, wrapped into unsigned ones.
        arg = static_cast<T>(static_cast<std::make_signed_t<T>>(value));
    }
}

// The rule step. Returns false when the matching rule drops the call.
template <class Spec, class Values>
bool applyRules(IPluginContainer* container, FacadeRuntime* runtime, int32_t line, Values& values,
                std::vector<std::wstring>& texts)
{
    if (!container) return true;
    std::shared_ptr<UiRuleMap> conditionMap = container->getConditionMethodMap();
    if (!conditionMap) return true;
    auto conditions = conditionMap->find(Spec::ruleName);
    if (conditions == conditionMap->end()) return true;
    facadeLog<Spec>(runtime, 6, line, Spec::name,
                    [] { return L"Found possible actions for method " + std::wstring(Spec::ruleName); });

    const RuleTable& table = *Spec::rules;
    size_t matched = conditions->second.size();
    for (size_t i = 0; i < conditions->second.size() && matched == conditions->second.size(); ++i) {
        const UiRuleAttributes& condition = conditions->second[i];
        bool all = true;
        for (const RuleKey& key : table.conditions) {
            auto wanted = condition.find(key.name);
            if (wanted == condition.end()) continue;
            withElement(values, key.arg, [&](auto& arg) {
                if constexpr (isWideText<std::remove_cvref_t<decltype(arg)>>)
                    if (!ruleTextEquals(arg, wanted->second)) all = false;
            });
            if (!all) break;
        }
        if (all) matched = i;
    }
    if (matched == conditions->second.size()) return true;
    facadeLog<Spec>(runtime, 6, line, Spec::name,
                    [] { return std::wstring(L"Found matching condition, proceeding with actions."); });

    std::shared_ptr<UiRuleMap> actionMap = container->getActionMethodMap();
    const UiRuleAttributes* action = nullptr;
    if (actionMap) {
        auto actions = actionMap->find(Spec::ruleName);
        if (actions != actionMap->end() && matched < actions->second.size() &&
            !isNoActionPlaceholder(actions->second[matched]))
            action = &actions->second[matched];
    }
    if (!action) {
        facadeLog<Spec>(runtime, 3, line, Spec::name, [] {
            return L"Inconsistency found between actionMethodMap and conditionMethodMap for method " +
                   std::wstring(Spec::ruleName);
        });
        return true;
    }
    if (action->empty()) return false;

    // Substituted texts are copied for the length of the call: a plug-in that
    // registers a rule while it handles the call must not free what it reads.
    texts.reserve(table.actions.size());
    for (const RuleKey& key : table.actions) {
        auto value = action->find(key.name);
        if (value == action->end()) continue;
        withElement(values, key.arg, [&](auto& arg) {
            using T = std::remove_cvref_t<decltype(arg)>;
            if constexpr (isWideText<T>) {
                if (key.use == RuleUse::Text) {
                    texts.push_back(value->second);
                    arg = const_cast<T>(texts.back().c_str());
                }
            } else if constexpr (std::is_integral_v<T>) {
                if (key.use == RuleUse::Number || key.use == RuleUse::Bool) setNumber(arg, ruleNumber(value->second));
            }
        });
    }
    return true;
}

}  // namespace detail

// Runs the frame for one call. `args` are the mixin method's own parameters.
template <class Spec, class Mixin, class... A>
HRESULT invoke(Mixin& self, const void* returnAddress, int32_t line, A&... args)
{
    static_assert(std::is_same_v<std::tuple<std::remove_cv_t<A>...>, ParamsOf<Spec>>,
                  "the forward must pass the method's parameters in order");
    static_assert(rulesFit<Spec>(), "a rule key names an argument of the wrong kind");
    static_assert(Spec::delivery != Delivery::Queued || !hasOutPointer<Spec>,
                  "a queued method cannot take a raw out-pointer");
    static_assert(Spec::delivery != Delivery::Routed ||
                  (Spec::routeArg >= 0 && Spec::routeArg < static_cast<int>(sizeof...(A))));

    FacadeMixinData& data = self;
    FacadeRuntime* runtime = self.getRuntime();

    // 1. Only the runtime thread may call.
    if (RYXCoreUtils::ThreadUtils::getCurrentThreadId() != data.m_runtimeThreadId) {
        facadeLog<Spec>(runtime, 2, line, "ensureAccess",
                        [] { return L"Runtime method " + widen(Spec::name) + L" was called on a non-UI thread!"; });
        throw std::runtime_error("Runtime method was invoked on a non runtime thread!");
    }

    // 2. Not-initialised warning.
    std::shared_ptr<IPluginContainer> container = data.m_pluginContainer.lock();
    if (container && !container->allPluginsInitialised()) {
        facadeLog<Spec>(runtime, 1, line, Spec::name, [] {
            return L"Not all plugins are initialised. Message " + widen(Spec::name) + L" may be ignored!";
        });
    }

    std::tuple<std::remove_cv_t<A>&...> values(const_cast<std::remove_cv_t<A>&>(args)...);
    CallerId caller(runtime, returnAddress);

    // 3. UI rules.
    std::vector<std::wstring> ruleTexts;
    if constexpr (Spec::hasRules) {
        if (!detail::applyRules<Spec>(container.get(), runtime, line, values, ruleTexts)) return S_OK;
    }

    // A broadcast without a container does nothing, not even qualify.
    if constexpr (Spec::delivery == Delivery::Broadcast) {
        if (!container) return S_OK;
    }

    // 4. Qualify the caller's own object ID.
    if constexpr (Spec::qualifiedArg >= 0) {
        auto& id = std::get<Spec::qualifiedArg>(values);
        if (static_cast<uint32_t>(id) < 0x1000000u)
            id = static_cast<std::remove_cvref_t<decltype(id)>>(static_cast<uint32_t>(id) | (caller.topByte() << 24));
    }
    if constexpr (requires { Spec::qualifyMore(values, caller); }) Spec::qualifyMore(values, caller);

    // 5. Deliver.
    if constexpr (Spec::delivery == Delivery::Broadcast) {
        detail::broadcast<Spec>(*container, values);
    } else if constexpr (Spec::delivery == Delivery::Queued) {
        detail::queue<Spec>(data, runtime, caller, line, values);
    } else {
        const uint32_t route = static_cast<uint32_t>(std::get<Spec::routeArg>(values));
        if (route == kAllImplementers) {
            if constexpr (hasOutPointer<Spec>) {
                // Out-pointers must be written before the call returns.
                if (auto live = data.m_pluginContainer.lock()) detail::broadcast<Spec>(*live, values);
            } else {
                detail::queue<Spec>(data, runtime, caller, line, values);
            }
        } else if (auto target = data.m_pluginContainer.lock()) {
            CComPtr<IOrvanePlugin> plugin = target->getPluginById(route >> 24);
            if (!plugin) {
                facadeLog<Spec>(runtime, 2, line, Spec::name, [] {
                    return L"m_pluginContainer->getPluginById((" + widen(Spec::routeName) + L" >> 24)) returned NULL";
                });
                return S_OK;
            }
            InterfaceOf<Spec>* iface = nullptr;
            if (SUCCEEDED(plugin->QueryInterface(Spec::Facade::iid, reinterpret_cast<void**>(&iface))) && iface) {
                CComPtr<InterfaceOf<Spec>> held;
                held.Attach(iface);
                detail::callDirected<Spec>(iface, values, route & 0xFFFFFFu);
            }
        }
    }
    return S_OK;
}

}  // namespace facade

// ---------------------------------------------------------------- tables

#define OMBRIX_FACADE_WIDEN_(x) L##x
#define OMBRIX_FACADE_WIDEN(x) OMBRIX_FACADE_WIDEN_(x)

// Declares the traits of one facade interface inside its namespace:
// OMBRIX_FACADE_INTERFACE(IOrvaneToolbar, "ombrix-host/impl/facade/iorvanetoolbarimpl")
#define OMBRIX_FACADE_INTERFACE(Iface, SourceFile)                       \
    struct FacadeTraits {                                                \
        using Interface = Iface;                                         \
        static constexpr IID iid = IID_##Iface;                          \
        static constexpr const char* implName = #Iface "Impl";           \
        static constexpr const char* sourceFile = SourceFile;            \
    }

#define OMBRIX_FACADE_SPEC_(Name, Kind, RouteArg, RouteName, QualifiedArg, Rules) \
    struct Name##Spec {                                                           \
        using Facade = FacadeTraits;                                              \
        static constexpr auto method = &FacadeTraits::Interface::Name;            \
        static constexpr const char* name = #Name;                                \
        static constexpr const wchar_t* ruleName = OMBRIX_FACADE_WIDEN(#Name);    \
        static constexpr ::facade::Delivery delivery = ::facade::Delivery::Kind;  \
        static constexpr int routeArg = RouteArg;                                 \
        static constexpr const char* routeName = RouteName;                       \
        static constexpr int qualifiedArg = QualifiedArg;                         \
        static constexpr const ::facade::RuleTable* rules = Rules;                \
        static constexpr bool hasRules = ::facade::hasRuleTable(Rules);           \
    }

// One line per method. Argument positions count from 0; -1 means none.
// Routed: directed by the routing argument, queued (or broadcast, with an
// out-pointer) for -1.
#define OMBRIX_FACADE_ROUTED(Name, RouteArg, RouteName, QualifiedArg, Rules)           \
    OMBRIX_FACADE_SPEC_(Name, Routed, RouteArg, #RouteName, QualifiedArg, Rules); \
    using Name##Event = ::facade::FacadeEvent<Name##Spec>
#define OMBRIX_FACADE_QUEUED(Name, QualifiedArg, Rules)                 \
    OMBRIX_FACADE_SPEC_(Name, Queued, -1, "", QualifiedArg, Rules); \
    using Name##Event = ::facade::FacadeEvent<Name##Spec>
#define OMBRIX_FACADE_BROADCAST(Name, QualifiedArg, Rules) \
    OMBRIX_FACADE_SPEC_(Name, Broadcast, -1, "", QualifiedArg, Rules)

// The body of a mixin method: OMBRIX_FACADE_CALL(Namespace::nameSpec, arg1, arg2, ...);
#define OMBRIX_FACADE_CALL(Spec, ...) \
    return ::facade::invoke<Spec>(*this, __builtin_return_address(0), __LINE__ __VA_OPT__(, ) __VA_ARGS__)
