// A facade interface's mixin, made from its one method list.
//
// Each mixin header (iorvanehubimpl.h, ...) writes its interface's methods
// once, in slot order, as an X-macro list of one line per method:
//   M(name, delivery, qualified, rules)
//   name       the method as the SDK interface declares it; its parameters
//              come from that declaration and are not written again;
//   delivery   Routed(arg, argName): directed by the top byte of the routing
//              argument at position `arg`, whose name the not-found record
//              gives; for -1 queued for every implementer, or, when the method
//              takes a raw out-pointer, called on every implementer at once.
//              Queued: always an event for every implementer.
//              Broadcast: every implementer at once, inside the call;
//   qualified  the position of the argument that receives the caller's
//              plug-in ID (counted from 0), -1 for none, or a qualifier object
//              of the interface's own, called with the arguments and the
//              caller, for IDs held inside an argument;
//   rules      &table of the method's rule keys (a facade::RuleTable) or nullptr.
// The line right under the list makes the mixin:
//   OMBRIX_FACADE_MIXIN(IOrvaneHub, IORVANEHUB_METHODS);
// Its records name the source file "ombrix-host/impl/facade/iorvanehubimpl"
// and the functions "IOrvaneHubImpl::<method>", wherever the header lives.
//
// In that namespace (IOrvaneHubNamespace) the list gives, per method, its
// description addHubTabMethod (a facade::FacadeMethod) and, when the method
// can queue an event, its event class addHubTabEvent (an alias of
// facade::FacadeEvent; void for a broadcast); for the interface, Methods (the
// descriptions in list order), Layers<Root, Body> (one class per method
// stacked on Root, each overriding its method with
// Body::call<description>(self, returnAddress, arguments...), the return
// address taken in the override's own body) and Frame<description>, the
// facade frame of each method. The mixin IOrvaneHubImpl is
// Layers<MixinRoot<IOrvaneHub>, RunFrame>: it holds no data, and every method
// runs its frame. A test plug-in stacks the same layers on a root and a body
// of its own to implement the interface from the same list.
//
// The frames are declared extern here and compiled once, in a source file of
// the host that names the interface with OMBRIX_FACADE_FRAMES; an interface
// left out fails at link time.
//
// A method's records name its own line of the list, counted back from the
// OMBRIX_FACADE_MIXIN line: hence the list right above that line, one line
// per method, and the OMBRIX_FACADE_MIXIN call on one line.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>

#include "impl/runtime/facade/facadeengine.h"
#include "impl/runtime/facade/facaderuntime.h"

namespace facade {

// The base every mixin's layers stand on.
template <class Iface>
class MixinRoot : public Iface {
public:
    using Interface = Iface;
    // The runtime object; it implements this once for every mixin. Its slot
    // follows the interface's methods.
    virtual FacadeRuntime* getRuntime() = 0;

protected:
    ~MixinRoot() = default;
};

// The event class of a method that can queue one; a broadcast has none.
template <class Method>
using EventOf = std::conditional_t<Method::delivery == Delivery::Broadcast, void, FacadeEvent<Method>>;

// Root with one layer per method stacked on it, the list's first method
// outermost. Stacking through this template, rather than writing the nested
// type out in the list's expansion, keeps the compiler from carrying every
// inner layer's default arguments through each outer one.
template <class Root, class Body, template <class, class> class... Layer>
struct Stack;
template <class Root, class Body, template <class, class> class Last>
struct Stack<Root, Body, Last> {
    using type = Last<Root, Body>;
};
template <class Root, class Body, template <class, class> class First, template <class, class> class... Rest>
struct Stack<Root, Body, First, Rest...> {
    using type = First<typename Stack<Root, Body, Rest...>::type, Body>;
};
// The end of every stack: adds nothing.
template <class Base, class Body>
using NoLayer = Base;

// The source file a mixin's records name, wherever its header lives:
// "ombrix-host/impl/facade/" and the mixin's name in lower case
// ("ombrix-host/impl/facade/iorvanehubimpl" for IOrvaneHub).
template <size_t N>
struct MixinSourceFile {
    static constexpr char prefix[] = "ombrix-host/impl/facade/";
    char text[sizeof prefix - 1 + N - 1 + sizeof "impl"] = {};
    constexpr explicit MixinSourceFile(const char (&iface)[N])
    {
        size_t at = 0;
        for (size_t i = 0; prefix[i]; ++i) text[at++] = prefix[i];
        for (size_t i = 0; i + 1 < N; ++i)
            text[at++] = iface[i] >= 'A' && iface[i] <= 'Z' ? iface[i] - 'A' + 'a' : iface[i];
        for (char c : "impl") text[at++] = c;
    }
};
// A source file named outright.
struct NamedSourceFile {
    const char* text;
};

struct EndOfMethods {};

// An interface's method descriptions, in list order.
template <class... Methods>
struct MethodList {
    // Calls f.template operator()<Method>() for each description.
    template <class F>
    static void forEach(F&& f)
    {
        (
            [&] {
                if constexpr (!std::is_same_v<Methods, EndOfMethods>) f.template operator()<Methods>();
            }(),
            ...);
    }
};

}  // namespace facade

#define OMBRIX_FACADE_WIDEN_(x) L##x
#define OMBRIX_FACADE_WIDEN(x) OMBRIX_FACADE_WIDEN_(x)

// The delivery column: `OMBRIX_FACADE_DELIVERY_ ## Routed(0, hubID)` names one of these.
#define OMBRIX_FACADE_DELIVERY_Routed(Arg, ArgName)                             \
    static constexpr ::facade::Delivery delivery = ::facade::Delivery::Routed; \
    static constexpr int routeArg = Arg;                                       \
    static constexpr const char* routeName = #ArgName;
#define OMBRIX_FACADE_DELIVERY_Queued                                          \
    static constexpr ::facade::Delivery delivery = ::facade::Delivery::Queued; \
    static constexpr int routeArg = -1;                                        \
    static constexpr const char* routeName = "";
#define OMBRIX_FACADE_DELIVERY_Broadcast                                          \
    static constexpr ::facade::Delivery delivery = ::facade::Delivery::Broadcast; \
    static constexpr int routeArg = -1;                                           \
    static constexpr const char* routeName = "";

#define OMBRIX_FACADE_SLOT_(Name, ...) Name##Slot,
#define OMBRIX_FACADE_LISTED_(Name, ...) Name##Method,
#define OMBRIX_FACADE_LAYERNAME_(Name, ...) Name##Layer,

#define OMBRIX_FACADE_METHOD_(Name, How, Qualified, Rules)                                               \
    struct Name##Method {                                                                                \
        using Facade = FacadeTraits;                                                                     \
        static constexpr auto method = &FacadeTraits::Interface::Name;                                   \
        static constexpr const char* name = #Name;                                                       \
        static constexpr const wchar_t* ruleName = OMBRIX_FACADE_WIDEN(#Name);                           \
        OMBRIX_FACADE_DELIVERY_##How                                                                     \
        static constexpr auto qualified = Qualified;                                                     \
        static constexpr const ::facade::RuleTable* rules = Rules;                                       \
        static constexpr bool hasRules = ::facade::hasRuleTable(Rules);                                  \
        static constexpr int line = FacadeTraits::listEnd - FacadeTraits::methodCount + FacadeTraits::Name##Slot; \
    };                                                                                                   \
    using Name##Event = ::facade::EventOf<Name##Method>;

#define OMBRIX_FACADE_LAYER_(Name, ...)                                                            \
    template <class Base, class Body, class Slot>                                                  \
    class Name##Override;                                                                          \
    template <class Base, class Body, class I, class... P>                                         \
    class Name##Override<Base, Body, HRESULT (STDMETHODCALLTYPE I::*)(P...)> : public Base {       \
    public:                                                                                        \
        using Base::Base;                                                                          \
        HRESULT STDMETHODCALLTYPE Name(P... args) override                                         \
        {                                                                                          \
            return Body::template call<Name##Method>(*this, __builtin_return_address(0), args...); \
        }                                                                                          \
                                                                                                   \
    protected:                                                                                     \
        ~Name##Override() = default;                                                               \
    };                                                                                             \
    template <class Base, class Body>                                                              \
    using Name##Layer = Name##Override<Base, Body, decltype(&Base::Interface::Name)>;

#define OMBRIX_FACADE_EXTERN_(Name, ...) extern template struct Frame<Name##Method>;
#define OMBRIX_FACADE_INSTANTIATE_(Name, ...) template struct Frame<Name##Method>;

#define OMBRIX_FACADE_MIXIN(Iface, LIST) \
    OMBRIX_FACADE_MIXIN_(Iface, ::facade::MixinSourceFile(#Iface), LIST)
// The same, its records naming `SourceFile` (a mixin outside the runtime's list).
#define OMBRIX_FACADE_MIXIN_LOGGED_AS(Iface, SourceFile, LIST) \
    OMBRIX_FACADE_MIXIN_(Iface, ::facade::NamedSourceFile{SourceFile}, LIST)

#define OMBRIX_FACADE_MIXIN_(Iface, SourceName, LIST)                                                        \
    namespace Iface##Namespace {                                                                             \
    struct FacadeTraits {                                                                                    \
        using Interface = Iface;                                                                             \
        static constexpr IID iid = IID_##Iface;                                                              \
        static constexpr const char* implName = #Iface "Impl";                                               \
        static constexpr auto sourceName = SourceName;                                                       \
        static constexpr const char* sourceFile = sourceName.text;                                           \
        enum : int { LIST(OMBRIX_FACADE_SLOT_) methodCount };                                                \
        static constexpr int listEnd = __LINE__;                                                             \
    };                                                                                                       \
    LIST(OMBRIX_FACADE_METHOD_)                                                                              \
    using Methods = ::facade::MethodList<LIST(OMBRIX_FACADE_LISTED_)::facade::EndOfMethods>;                 \
    LIST(OMBRIX_FACADE_LAYER_)                                                                               \
    template <class Root, class Body>                                                                        \
    using Layers = typename ::facade::Stack<Root, Body, LIST(OMBRIX_FACADE_LAYERNAME_)::facade::NoLayer>::type; \
    template <class Method, class Params = ::facade::ParamsOf<Method>>                                        \
    struct Frame;                                                                                            \
    template <class Method, class... P>                                                                      \
    struct Frame<Method, std::tuple<P...>> {                                                                 \
        static HRESULT run(::facade::FacadeRuntime* runtime, const void* returnAddress, P&... args);         \
    };                                                                                                       \
    template <class Method, class... P>                                                                      \
    HRESULT Frame<Method, std::tuple<P...>>::run(::facade::FacadeRuntime* runtime, const void* returnAddress, \
                                                 P&... args)                                                 \
    {                                                                                                        \
        return ::facade::invoke<Method>(runtime, returnAddress, args...);                                    \
    }                                                                                                        \
    LIST(OMBRIX_FACADE_EXTERN_)                                                                              \
    struct RunFrame {                                                                                        \
        template <class Method, class Mixin, class... A>                                                     \
        static HRESULT call(Mixin& self, const void* returnAddress, A&... args)                              \
        {                                                                                                    \
            return Frame<Method>::run(self.getRuntime(), returnAddress, args...);                            \
        }                                                                                                    \
    };                                                                                                       \
    }                                                                                                        \
    class Iface##Impl : public Iface##Namespace::Layers<::facade::MixinRoot<Iface>, Iface##Namespace::RunFrame> { \
    public:                                                                                                  \
        static constexpr const IID& iid = IID_##Iface;                                                       \
        using Methods = Iface##Namespace::Methods;                                                           \
        template <class Root, class Body>                                                                    \
        using Layers = Iface##Namespace::Layers<Root, Body>;                                                 \
                                                                                                             \
    protected:                                                                                               \
        ~Iface##Impl() = default;                                                                            \
    }

// Instantiates the frames of an interface's methods, in one source file of
// the host; the mixin header declares them extern, so that the runtime
// object's own file does not compile every frame.
#define OMBRIX_FACADE_FRAMES(Iface, LIST) \
    namespace Iface##Namespace {          \
    LIST(OMBRIX_FACADE_INSTANTIATE_)      \
    }
