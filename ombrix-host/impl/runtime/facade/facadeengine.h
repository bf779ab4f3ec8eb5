// The facade call engine: the one frame that every facade method of the
// runtime object runs, written once.
//
// A facade method is described by one FacadeMethod: one line of its
// interface's method list (facademixin.h makes the mixin and the
// descriptions from the list). The description names the method, its
// delivery kind, which argument is the routing ID (and its name for
// messages), which argument is qualified, and its rule keys.
//
// The frame, in order: the thread check (off the runtime thread: a level-2
// record and a std::runtime_error, nothing delivered); the not-initialised
// warning; the rule step where the method has rule keys (which may drop the
// call); the qualification of the caller's own IDs (the one argument the line
// names, or whatever a qualifier of the interface's own reaches); then one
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

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/bstr.h"
#include "impl/runtime/facade/eventpool.h"
#include "impl/runtime/facade/facaderuntime.h"
#include "ombrix-host/hostexport.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/pluginevent.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "impl/runtime/uirules.h"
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

// Whether a method's line names rule keys, decided by the argument's type (an
// address comparison is not a constant expression in every build).
constexpr bool hasRuleTable(std::nullptr_t) { return false; }
constexpr bool hasRuleTable(const RuleTable*) { return true; }

// The description of one facade method, one line of its interface's list:
//   Facade        the interface's traits: Interface, iid, implName ("IOrvaneHubImpl"),
//                 sourceFile (the name its records give, "ombrix-host/impl/facade/iorvanehubimpl");
//   method        the interface's member, &IOrvaneHub::addHubTab;
//   name          "addHubTab", ruleName L"addHubTab" (the rule maps' key);
//   delivery      Routed, Queued or Broadcast;
//   routeArg      the routing argument's position (routed methods; -1 otherwise)
//                 and routeName, its name in the not-found record;
//   qualified     the position of the argument that receives the caller's
//                 plug-in ID (-1 for none), or a qualifier object, called
//                 with the arguments and the caller, for IDs held elsewhere;
//   rules         the rule keys, or null; hasRules;
//   line          the line its records give.
template <class M>
concept FacadeMethod = requires {
    typename M::Facade;
    M::method;
    { M::name } -> std::convertible_to<const char*>;
    { M::ruleName } -> std::convertible_to<const wchar_t*>;
    { M::delivery } -> std::convertible_to<Delivery>;
    { M::routeArg } -> std::convertible_to<int>;
    { M::routeName } -> std::convertible_to<const char*>;
    M::qualified;
    M::rules;
    { M::hasRules } -> std::convertible_to<bool>;
    { M::line } -> std::convertible_to<int>;
};

// ---------------------------------------------------------------- records

// Where a method's records come from: the function names
// ("IOrvaneHubImpl::addHubTab", "IOrvaneHubImpl::ensureAccess"), the source
// file and the line its records give, its rule-map key and its routing
// argument's name.
struct MethodSite {
    const char* implName;
    const char* sourceFile;
    const char* name;
    const wchar_t* ruleName;
    const char* routeName;
    int32_t line;
};

template <class Method>
inline constexpr MethodSite siteOf{Method::Facade::implName, Method::Facade::sourceFile, Method::name,
                                   Method::ruleName,         Method::routeName,          Method::line};

class CallerId;

// The frame's records, written once for every method. Each tests the level
// first and builds no text when it is off.
// Off the runtime thread: the level-2 record, then the exception, whatever
// the level.
[[noreturn]] OMBRIX_HOST_API void refuseOffThread(FacadeRuntime* runtime, const MethodSite& site);
OMBRIX_HOST_API void warnNotInitialised(FacadeRuntime* runtime, const MethodSite& site);
OMBRIX_HOST_API void logOwnerNotFound(FacadeRuntime* runtime, const MethodSite& site);
OMBRIX_HOST_API void logEnqueued(FacadeRuntime* runtime, const MethodSite& site, CallerId& caller);
enum class RuleRecord { PossibleActions, MatchingCondition, Inconsistency };
OMBRIX_HOST_API void logRuleStep(FacadeRuntime* runtime, const MethodSite& site, RuleRecord record);

// ---------------------------------------------------------------- reaching plug-ins

// What an exception from an implementer does: go back to the caller (a
// synchronous broadcast), or be logged, the next implementer going on (a
// queued event).
enum class Guard { None, EachImplementer };

// Calls deliver(interface, context) for each implementer of `iid` that answers
// QueryInterface for it, in the container's order; skips the others without
// a word. Every interface and the list are released on every path.
OMBRIX_HOST_API void forEachImplementer(IPluginContainer& container, const GUID& iid, Guard guard,
                                        const MethodSite& site, void* context,
                                        void (*deliver)(IUnknown* iface, void* context));
// The owner of a directed call: the plug-in named by the routing ID's top
// byte, queried for `iid` (one reference for the caller), or null: no such
// plug-in (the not-found record is written) or it does not answer the IID
// (without a word).
OMBRIX_HOST_API IUnknown* ownerOf(IPluginContainer& container, uint32_t route, const GUID& iid,
                                  FacadeRuntime* runtime, const MethodSite& site);

// _wtoi, clamped to the 32-bit range: leading white space, an optional sign,
// decimal digits up to the first other character; 0 without digits.
OMBRIX_HOST_API int32_t ruleNumber(const std::wstring& text);
// Logs an exception that a plug-in let escape from a queued call.
OMBRIX_HOST_API void logEscapedException(const char* implName, const char* method, const char* what);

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

template <class Method>
using InterfaceOf = typename MethodTraits<std::remove_cv_t<decltype(Method::method)>>::Interface;
template <class Method>
using ParamsOf = typename MethodTraits<std::remove_cv_t<decltype(Method::method)>>::Params;
template <class Method>
inline constexpr bool hasOutPointer = MethodTraits<std::remove_cv_t<decltype(Method::method)>>::hasOutPointer;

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

template <class Method>
constexpr bool rulesFit()
{
    if constexpr (!Method::hasRules) {
        return true;
    } else {
        for (const auto& key : Method::rules->conditions)
            if (key.use != RuleUse::Condition || !ruleKeyFits<ParamsOf<Method>>(key)) return false;
        for (const auto& key : Method::rules->actions)
            if (key.use == RuleUse::Condition || !ruleKeyFits<ParamsOf<Method>>(key)) return false;
        return true;
    }
}

// The caller's plug-in ID, looked up at most once per call, through the
// container the call has locked (none: the container is gone).
class CallerId {
public:
    CallerId(FacadeRuntime* runtime, IPluginContainer* container, const void* returnAddress)
        : m_runtime(runtime), m_container(container), m_returnAddress(returnAddress)
    {
    }
    int32_t get()
    {
        if (!m_known) {
            m_id = m_container ? m_runtime->callerPluginIdOnRuntimeThread(*m_container, m_returnAddress)
                               : m_runtime->getCallerPluginId(m_returnAddress);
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
    IPluginContainer* m_container;
    const void* m_returnAddress;
    int32_t m_id = -1;
    bool m_known = false;
};

// ---------------------------------------------------------------- events

// The one event class of every facade method that can be queued; the names
// the interfaces use (IOrvaneToolbarNamespace::addToolbarButtonEvent, ...) are
// aliases of it. It holds only the container and the call's values: the
// interface comes from the method, and a queue deep with events keeps no more
// of them in memory than it must.
template <class Method>
class FacadeEvent final : public PluginEvent {
    using Params = ParamsOf<Method>;

    template <class T>
    struct FieldsOf;
    template <class... P>
    struct FieldsOf<std::tuple<P...>> {
        using type = std::tuple<typename EventField<P>::type...>;
    };

public:
    using Fields = typename FieldsOf<Params>::type;

    template <class... A>
    explicit FacadeEvent(std::weak_ptr<IPluginContainer> container, A&... args)
        : m_container(std::move(container)),
          m_fields(EventField<std::remove_cvref_t<A>>::make(args)...)
    {
    }

    void execute() override
    {
        std::shared_ptr<IPluginContainer> container = m_container.lock();
        if (!container) return;
        forEachImplementer(*container, Method::Facade::iid, Guard::EachImplementer, siteOf<Method>, this,
                           [](IUnknown* iface, void* self) {
                               static_cast<FacadeEvent*>(self)->callWith(static_cast<InterfaceOf<Method>*>(iface));
                           });
    }

    const Fields& fields() const { return m_fields; }

private:
    void callWith(InterfaceOf<Method>* iface)
    {
        [&]<size_t... I>(std::index_sequence<I...>) {
            (iface->*Method::method)(EventField<std::tuple_element_t<I, Params>>::pass(std::get<I>(m_fields))...);
        }(std::make_index_sequence<std::tuple_size_v<Params>>{});
    }

    std::weak_ptr<IPluginContainer> m_container;
    Fields m_fields;
};

// ---------------------------------------------------------------- the frame

namespace detail {

// Every implementer of the interface, at once, with the arguments as they are.
template <class Method, class Values>
void broadcast(IPluginContainer& container, Values& values)
{
    forEachImplementer(container, Method::Facade::iid, Guard::None, siteOf<Method>, &values,
                       [](IUnknown* iface, void* v) {
                           std::apply(
                               [&](auto&... args) {
                                   (static_cast<InterfaceOf<Method>*>(iface)->*Method::method)(args...);
                               },
                               *static_cast<Values*>(v));
                       });
}

// The same slot on one plug-in, the routing ID replaced by its local part.
template <class Method, class Values>
void callDirected(InterfaceOf<Method>* iface, Values& values, uint32_t localId)
{
    using Params = ParamsOf<Method>;
    [&]<size_t... I>(std::index_sequence<I...>) {
        (iface->*Method::method)([&]() -> decltype(auto) {
            if constexpr (static_cast<int>(I) == Method::routeArg)
                return static_cast<std::tuple_element_t<I, Params>>(localId);
            else
                return (std::get<I>(values));
        }()...);
    }(std::make_index_sequence<std::tuple_size_v<Params>>{});
}

template <class Method, class Values>
void queue(FacadeRuntime* runtime, CallerId& caller, Values& values)
{
    // The event and its count in one block of the event pool.
    std::shared_ptr<PluginEvent> event = std::apply(
        [&](auto&... args) {
            return std::allocate_shared<FacadeEvent<Method>>(EventAllocator<FacadeEvent<Method>>(),
                                                             runtime->pluginContainer(), args...);
        },
        values);
    logEnqueued(runtime, siteOf<Method>, caller);
    // The call keeps no reference of its own: the queue's is the only one.
    if (PluginEventDispatcher* dispatcher = runtime->dispatcher()) dispatcher->enqueueEvent(std::move(event));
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
template <class Method, class Values>
bool applyRules(IPluginContainer* container, FacadeRuntime* runtime, Values& values, std::vector<std::wstring>& texts)
{
    if (!container) return true;
    const RuleTable& table = *Method::rules;
    UiRuleLookup lookup(*container, Method::ruleName, Method::rules);
    const UiMethodRules* rules = lookup.get();
    if (!rules) return true;
    logRuleStep(runtime, siteOf<Method>, RuleRecord::PossibleActions);

    // The call's text for each condition key, in the table's order.
    std::array<std::wstring_view, Method::rules->conditions.size()> arguments{};
    for (size_t j = 0; j < arguments.size(); ++j)
        withElement(values, table.conditions[j].arg, [&](auto& arg) {
            if constexpr (isWideText<std::remove_cvref_t<decltype(arg)>>)
                if (arg) arguments[j] = std::wstring_view(arg);
        });
    const UiRuleAnswer answer = rules->answer(arguments);
    if (!answer.matched) return true;
    logRuleStep(runtime, siteOf<Method>, RuleRecord::MatchingCondition);
    if (answer.kind == UiRuleAnswer::Kind::None) {
        logRuleStep(runtime, siteOf<Method>, RuleRecord::Inconsistency);
        return true;
    }
    if (answer.kind == UiRuleAnswer::Kind::Drop) return false;

    // Substituted texts are copied for the length of the call: a plug-in that
    // registers a rule while it handles the call must not free what it reads.
    texts.reserve(answer.overrides.size());
    for (const UiRuleOverride& set : answer.overrides) {
        withElement(values, set.arg, [&](auto& arg) {
            using T = std::remove_cvref_t<decltype(arg)>;
            if constexpr (isWideText<T>) {
                if (set.use == RuleUse::Text) {
                    texts.push_back(set.text);
                    arg = const_cast<T>(texts.back().c_str());
                }
            } else if constexpr (std::is_integral_v<T>) {
                if (set.use == RuleUse::Number || set.use == RuleUse::Bool) setNumber(arg, set.number);
            }
        });
    }
    return true;
}

}  // namespace detail

// Runs the frame for one call. `args` are the mixin method's own parameters;
// `returnAddress` was taken in that method's own body. The mixins reach it
// through their interface's Frame (facademixin.h), instantiated once.
template <FacadeMethod Method, class... A>
HRESULT invoke(FacadeRuntime* runtime, const void* returnAddress, A&... args)
{
    static_assert(std::is_same_v<std::tuple<std::remove_cv_t<A>...>, ParamsOf<Method>>,
                  "the forward must pass the method's parameters in order");
    static_assert(rulesFit<Method>(), "a rule key names an argument of the wrong kind");
    static_assert(Method::delivery != Delivery::Queued || !hasOutPointer<Method>,
                  "a queued method cannot take a raw out-pointer");
    static_assert(Method::delivery != Delivery::Routed ||
                  (Method::routeArg >= 0 && Method::routeArg < static_cast<int>(sizeof...(A))));
    // 1. Only the runtime thread may call.
    if (RYXCoreUtils::ThreadUtils::getCurrentThreadId() != runtime->runtimeThreadId())
        refuseOffThread(runtime, siteOf<Method>);

    // 2. Not-initialised warning.
    std::shared_ptr<IPluginContainer> container = runtime->pluginContainer().lock();
    if (container && !container->allPluginsInitialised()) warnNotInitialised(runtime, siteOf<Method>);

    std::tuple<std::remove_cv_t<A>&...> values(const_cast<std::remove_cv_t<A>&>(args)...);
    // The container locked here serves the whole call: the caller lookup and
    // the delivery. Held for the call, it cannot go before the call ends, and
    // once gone it never comes back, so each later step finds it as a lock of
    // its own would.
    CallerId caller(runtime, container.get(), returnAddress);

    // 3. UI rules.
    std::vector<std::wstring> ruleTexts;
    if constexpr (Method::hasRules) {
        if (!detail::applyRules<Method>(container.get(), runtime, values, ruleTexts)) return S_OK;
    }

    // A broadcast without a container does nothing, not even qualify.
    if constexpr (Method::delivery == Delivery::Broadcast) {
        if (!container) return S_OK;
    }

    // 4. Qualify the caller's own object IDs.
    if constexpr (std::is_integral_v<std::remove_cv_t<decltype(Method::qualified)>>) {
        if constexpr (Method::qualified >= 0) {
            auto& id = std::get<Method::qualified>(values);
            if (static_cast<uint32_t>(id) < 0x1000000u)
                id = static_cast<std::remove_cvref_t<decltype(id)>>(static_cast<uint32_t>(id) |
                                                                    (caller.topByte() << 24));
        }
    } else {
        Method::qualified(values, caller);
    }

    // 5. Deliver.
    if constexpr (Method::delivery == Delivery::Broadcast) {
        detail::broadcast<Method>(*container, values);
    } else if constexpr (Method::delivery == Delivery::Queued) {
        detail::queue<Method>(runtime, caller, values);
    } else {
        const uint32_t route = static_cast<uint32_t>(std::get<Method::routeArg>(values));
        if (route == kAllImplementers) {
            if constexpr (hasOutPointer<Method>) {
                // Out-pointers must be written before the call returns.
                if (container) detail::broadcast<Method>(*container, values);
            } else {
                detail::queue<Method>(runtime, caller, values);
            }
        } else if (container) {
            CComPtr<IUnknown> owner;
            owner.Attach(ownerOf(*container, route, Method::Facade::iid, runtime, siteOf<Method>));
            if (owner)
                detail::callDirected<Method>(static_cast<InterfaceOf<Method>*>(owner.p), values, route & 0xFFFFFFu);
        }
    }
    return S_OK;
}

}  // namespace facade
