// The facade recorder plug-in (see facaderecorder.h). One source, built as
// facade_a.so, facade_b.so and facade_c.so: each file is a plug-in of its
// own, named after its file, with its own statics.
//
// It implements every interface of the runtime's facade list
// (RuntimeFacades), each from the interface's own method list
// (facadeparts.h), with a body that journals the call. The calls it makes
// come from the same lists.
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "facadeparts.h"
#include "facaderecorder.h"
#include "impl/runtime/facade/runtimefacades.h"
#include "ombrix/iombrix.h"
#include "ombrix/pluginclassfactory.h"
#include "pluginbase.h"
#include "pluginjournal.h"

namespace {

using namespace facade_recorder;
using test_plugin::journal;
using test_plugin::switchOn;

constexpr CLSID CLSID_Recorder = makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}");

// 1 for facade_a, 2 for _b, 3 for _c.
int mark()
{
    const std::string& name = test_plugin::pluginName();
    return name.empty() ? 0 : name.back() - 'a' + 1;
}

HRESULT callByName(const char* method, const Args& args);

// ---------------------------------------------------------------- receiving

// What a receiver does with an argument besides journalling it.
template <class T>
void answer(const T&)
{
}
template <class T>
    requires(std::is_integral_v<T> && !std::is_const_v<T> && !std::is_same_v<T, bool>)
void answer(T* out)
{
    if (out) *out = answerOf<T>(mark());
}
inline void answer(const std::shared_ptr<ConversationIdList>& ids)
{
    if (ids) ids->push_back(answerOf<uint32_t>(mark()));
}

// The queries that take the address of their answer in their last word.
constexpr bool answersThroughLastWord(std::string_view method)
{
    for (std::string_view query : {"isContentDroppable", "OnMeasureItem", "OnDrawItem", "OnMenuChar", "isDroppable",
                                   "onDropped"})
        if (method == query) return true;
    return false;
}

// The body of every method a recorder receives.
struct Record {
    template <class Method, class Part, class... A>
    static HRESULT call(Part&, const void*, A&... args)
    {
        std::string line = formatArgs(args...);
        if constexpr (answersThroughLastWord(Method::name)) {
            if (switchOn("answer")) {
                intptr_t word = std::get<sizeof...(A) - 1>(std::tie(args...));
                auto* target = reinterpret_cast<int32_t*>(word);
                line += ",saw=" + std::to_string(*target);
                *target = mark();
            }
        }
        journal(Method::name, line);
        (answer(args), ...);
        if constexpr (std::string_view(Method::name) == "onMenuItemPressed") {
            if (switchOn("hideOnPress") && test_plugin::g_runtime)
                callByName("HideMenu", {std::get<0>(std::tie(args...))});
        }
        return S_OK;
    }
};

// The end of the runtime's facade list.
struct NoReceiver {
    explicit NoReceiver(IUnknown&) {}
};
template <class Mixin>
using ReceiverOf = std::conditional_t<std::is_same_v<Mixin, facade::EndOfMixins>, NoReceiver,
                                      test_plugin::FacadePart<Mixin, Record>>;

template <class Facades>
struct Receivers;
template <class... Mixins>
struct Receivers<facade::FacadeBases<Mixins...>> {
    explicit Receivers(IUnknown& owner) : parts(((void)sizeof(Mixins), owner)...) {}
    // The part that answers `riid`, the earlier one where two share an IID.
    void* find(REFIID riid)
    {
        void* found = nullptr;
        std::apply(
            [&](auto&... part) {
                (
                    [&](auto& one) {
                        using Part = std::remove_cvref_t<decltype(one)>;
                        if constexpr (!std::is_same_v<Part, NoReceiver>)
                            if (!found && riid == Part::iid) found = static_cast<typename Part::Interface*>(&one);
                    }(part),
                    ...);
            },
            parts);
        return found;
    }
    std::tuple<ReceiverOf<Mixins>...> parts;
};

class FacadeRecorder final : public test_plugin::PluginBase {
private:
    ~FacadeRecorder() override = default;

    // Every facade interface of the list, unless the "refuse" switch is on.
    void* queryOtherInterface(REFIID riid) override { return switchOn("refuse") ? nullptr : m_receivers.find(riid); }

    Receivers<RuntimeFacades> m_receivers{*this};
};

// ---------------------------------------------------------------- calling

// Calls one facade method on the runtime with `args`, each of which must hold
// exactly the parameter's type. The call is made here, in this library's
// code, so the runtime takes this plug-in for the caller.
template <class Method>
HRESULT callRuntime(const Args& args)
{
    using Interface = facade::InterfaceOf<Method>;
    using Params = facade::ParamsOf<Method>;
    constexpr size_t count = std::tuple_size_v<Params>;
    const std::string name = Method::name;
    if (!test_plugin::g_runtime) throw std::logic_error(test_plugin::pluginName() + " has no runtime");
    if (args.size() != count) throw std::invalid_argument(name + " takes " + std::to_string(count) + " arguments");
    [&]<size_t... K>(std::index_sequence<K...>) {
        (
            [&] {
                if (!std::holds_alternative<std::tuple_element_t<K, Params>>(args[K]))
                    throw std::invalid_argument("argument " + std::to_string(K) + " of " + name +
                                                " has another type than the parameter");
            }(),
            ...);
    }(std::make_index_sequence<count>{});
    CComPtr<Interface> facade;
    if (FAILED(test_plugin::g_runtime->QueryInterface(Method::Facade::iid, reinterpret_cast<void**>(&facade.p))) ||
        !facade)
        throw std::logic_error("the runtime does not answer the interface of " + name);

    journal("calls:" + name);
    HRESULT result = S_OK;
    try {
        result = [&]<size_t... K>(std::index_sequence<K...>) {
            return (facade.p->*Method::method)(std::get<std::tuple_element_t<K, Params>>(args[K])...);
        }(std::make_index_sequence<count>{});
    } catch (const std::exception& e) {
        journal("threw:" + name, e.what());
        throw;
    }
    journal("returned:" + name);
    return result;
}

using CallOne = HRESULT (*)(const Args& args);

// Every method of every facade interface, by name.
const std::map<std::string, CallOne>& calls()
{
    static const std::map<std::string, CallOne> table = [] {
        std::map<std::string, CallOne> all;
        RuntimeFacades::forEachMixin([&]<class Mixin>() {
            if constexpr (!std::is_same_v<Mixin, facade::EndOfMixins>)
                Mixin::Methods::forEach([&]<class Method>() { all.emplace(Method::name, &callRuntime<Method>); });
        });
        return all;
    }();
    return table;
}

HRESULT callByName(const char* method, const Args& args)
{
    auto call = calls().find(method ? method : "");
    if (call == calls().end()) throw std::invalid_argument(std::string("no facade method ") + (method ? method : ""));
    return call->second(args);
}

const ombrix_sdk::ClassEntry kClasses[] = {{CLSID_Recorder, &ombrix_sdk::createObject<FacadeRecorder>}};

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

OMBRIX_PLUGIN_EXPORT HRESULT FacadeRecorderCall(const char* method, const Args& args)
{
    static_assert(std::is_same_v<decltype(&FacadeRecorderCall), CallFn>);
    return callByName(method, args);
}
