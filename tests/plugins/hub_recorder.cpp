// The recording plug-in of the hub, diagnostics and search-area facades. One
// source, built as several library files (hub_recorder_a.so, ...): each file
// is a plug-in of its own, named after its file.
//
// It implements IOrvaneHub, IOrvaneHubEvents, IOrvaneDiagnostics,
// IOrvaneDiagnosticsEvents, IOrvaneSearchArea and IOrvaneSearchAreaEvents and
// journals every call it receives through pluginjournal.h, the event being
// the method's name and the arguments as hubrecorder.h writes them. It makes
// facade calls for the tests through HubRecorderCall (hubrecorder.h).
#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "hubrecorder.h"
#include "ombrix/iombrix.h"
#include "ombrix/iorvanediagnostics.h"
#include "ombrix/iorvanediagnosticsevents.h"
#include "ombrix/iorvanehub.h"
#include "ombrix/iorvanehubevents.h"
#include "ombrix/iorvaneplugin.h"
#include "ombrix/iorvanesearcharea.h"
#include "ombrix/iorvanesearchareaevents.h"
#include "ombrix/orvaneselectioncontext.h"
#include "ombrix/pluginclassfactory.h"
#include "pluginbase.h"
#include "pluginjournal.h"

namespace {

using hub_recorder::Args;
using hub_recorder::formatArgs;

// Journals the facade calls that reach one plug-in object, and lets a test make facade calls from
// inside the same library. Inward, DllGetClassObject finds the class in kClasses, QueryInterface
// hands out the interface asked for, and each facade method passes its name and arguments to
// record(). Outward, HubRecorderCall looks a method up by name in calls(), and Call::invoke
// fetches the interface from g_runtime and calls it, so g_runtime must be set first. Both
// directions write to the same journal. The CLSID equals the one in facade_recorder.cpp; each
// library answers it through its own DllGetClassObject.
constexpr CLSID CLSID_Recorder = makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}");


using test_plugin::journal;

// The common body of the facade methods below. The pack keeps each argument's exact type, so a
// bool reaches formatArgs as a bool and an intptr_t as an intptr_t. Arguments come by const
// reference, so no shared_ptr or string is copied for this step.
template <class... A>
HRESULT record(const char* method, const A&... args)
{
    // The text is built while the caller's arguments are still alive; what goes to the journal is
    // the text, not the pointers' targets.
    journal(method, formatArgs(args...));
    // A recorder reports success whatever it was passed, so a caller cannot tell from the result
    // which arguments arrived; the journal line tells that.
    return S_OK;
}

// One object behind all the interfaces: PluginBase supplies the plug-in side, the other bases the
// facade side. A new facade method needs an override here to be journalled and a line in calls()
// to be callable by name; neither follows from the other. IOrvaneDiagnosticsEvents has no section
// of its own below and shows only through QueryInterface.
class HubRecorder final : public test_plugin::PluginBase,
                          public IOrvaneHub,
                          public IOrvaneHubEvents,
                          public IOrvaneDiagnostics,
                          public IOrvaneDiagnosticsEvents,
                          public IOrvaneSearchArea,
                          public IOrvaneSearchAreaEvents {
public:
    // Overrides the QueryInterface of each base at once, so a caller holding one interface of the
    // object can reach the others from it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // A null ppv leaves nowhere to put an answer, so it must be turned away before the next
        // line writes through it. Clearing *ppv then means that an unknown IID leaves a null
        // pointer behind along with E_NOINTERFACE.
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown is answered with the IOrvanePlugin pointer: COM identity wants the same
        // IUnknown address on each query, whichever interface is asked. The casts in this chain
        // matter because *ppv is a void*: each base lies at its own offset in the object, and
        // storing a plain `this` would make callers use the wrong vtable.
        if (riid == IID_IUnknown || riid == IID_IOrvanePlugin) *ppv = static_cast<IOrvanePlugin*>(this);
        else if (riid == IID_IOrvaneHub) *ppv = static_cast<IOrvaneHub*>(this);
        else if (riid == IID_IOrvaneHubEvents) *ppv = static_cast<IOrvaneHubEvents*>(this);
        else if (riid == IID_IOrvaneDiagnostics) *ppv = static_cast<IOrvaneDiagnostics*>(this);
        else if (riid == IID_IOrvaneDiagnosticsEvents) *ppv = static_cast<IOrvaneDiagnosticsEvents*>(this);
        else if (riid == IID_IOrvaneSearchArea) *ppv = static_cast<IOrvaneSearchArea*>(this);
        else if (riid == IID_IOrvaneSearchAreaEvents) *ppv = static_cast<IOrvaneSearchAreaEvents*>(this);
        else return E_NOINTERFACE;
        // Reached only when an interface was found, since the last branch has returned already.
        // The reference belongs to the caller, who must release it.
        AddRef();
        return S_OK;
    }
    // Needed in this class itself: an AddRef or Release that one base implements does not override
    // the functions the other interface bases bring along, and the unqualified AddRef() above
    // needs one clear target.
    TEST_PLUGIN_REFCOUNT();


    // IOrvaneHub
    HRESULT STDMETHODCALLTYPE addHubTab(uint32_t hubID, const wchar_t* hubType, uint32_t tabItemID,
                                        const wchar_t* tabType, HubTabDescriptor descriptor, int32_t preferredPosition,
                                        bool onlyDetailView) override
    {
        // Arguments go to record() in declaration order, here and in the methods below. Swapping
        // two of the same type, such as hubID and tabItemID, would still compile and show only as
        // exchanged values in the journal.
        return record("addHubTab", hubID, hubType, tabItemID, tabType, descriptor, preferredPosition, onlyDetailView);
    }
    HRESULT STDMETHODCALLTYPE removeHubTab(uint32_t hubID, uint32_t tabItemID) override
    {
        return record("removeHubTab", hubID, tabItemID);
    }
    HRESULT STDMETHODCALLTYPE setTabStatus(uint32_t hubID, uint32_t tabItemID, int32_t status) override
    {
        return record("setTabStatus", hubID, tabItemID, status);
    }
    HRESULT STDMETHODCALLTYPE selectHubTab(uint32_t hubID, uint32_t tabItemID, bool flag1, bool flag2) override
    {
        // The two flags are told apart in the journal by position alone, so flag1 must stay before
        // flag2.
        return record("selectHubTab", hubID, tabItemID, flag1, flag2);
    }
    HRESULT STDMETHODCALLTYPE setTabReady(uint32_t hubID, uint32_t tabItemID) override
    {
        return record("setTabReady", hubID, tabItemID);
    }
    HRESULT STDMETHODCALLTYPE setTabButtonCount(uint32_t hubID, uint32_t tabItemID, int32_t count) override
    {
        return record("setTabButtonCount", hubID, tabItemID, count);
    }
    HRESULT STDMETHODCALLTYPE setTabButtonInnerText(uint32_t hubID, uint32_t tabItemID,
                                                    const wchar_t* innerText) override
    {
        return record("setTabButtonInnerText", hubID, tabItemID, innerText);
    }
    HRESULT STDMETHODCALLTYPE setTabButtonInfo(uint32_t hubID, uint32_t tabItemID, const wchar_t* text,
                                               const wchar_t* text2, intptr_t value, intptr_t value2) override
    {
        // Both texts come before both words, as in the signature; the words are journalled as
        // values and not followed as addresses.
        return record("setTabButtonInfo", hubID, tabItemID, text, text2, value, value2);
    }
    HRESULT STDMETHODCALLTYPE setTabButtonAccText(uint32_t hubID, uint32_t tabItemID, const wchar_t* accText) override
    {
        return record("setTabButtonAccText", hubID, tabItemID, accText);
    }
    HRESULT STDMETHODCALLTYPE registerPresenceDrawArea(uint32_t hubID, uint32_t presenceAreaID) override
    {
        // The hub ID comes first here, while the matching event onRegisteredPresenceDrawArea takes
        // the presence area ID first.
        return record("registerPresenceDrawArea", hubID, presenceAreaID);
    }
    HRESULT STDMETHODCALLTYPE updateSystemTrayInfo(uint32_t hubID, const wchar_t* text, intptr_t value) override
    {
        return record("updateSystemTrayInfo", hubID, text, value);
    }
    HRESULT STDMETHODCALLTYPE setHubVisibilityState(uint32_t hubID, int32_t state) override
    {
        return record("setHubVisibilityState", hubID, state);
    }
    HRESULT STDMETHODCALLTYPE addBadgeToTaskbarIcon(intptr_t value, intptr_t value2, intptr_t value3,
                                                    intptr_t value4) override
    {
        // The one hub method with four words and no hub ID; a call by name must supply all four as
        // intptr_t.
        return record("addBadgeToTaskbarIcon", value, value2, value3, value4);
    }
    HRESULT STDMETHODCALLTYPE removeBadgeFromTaskbarIcon(intptr_t value) override
    {
        return record("removeBadgeFromTaskbarIcon", value);
    }
    HRESULT STDMETHODCALLTYPE flashTaskbarIcon(uint32_t hubID) override { return record("flashTaskbarIcon", hubID); }
    HRESULT STDMETHODCALLTYPE nonInteractiveSessionStateChanged(uint32_t hubID, const wchar_t* text,
                                                                bool flag) override
    {
        return record("nonInteractiveSessionStateChanged", hubID, text, flag);
    }

    // IOrvaneHubEvents
    HRESULT STDMETHODCALLTYPE onHubLoaded(uint32_t hubID, const wchar_t* text, intptr_t value) override
    {
        // Event methods are journalled just like commands. They are in calls() too, so a test can
        // have this plug-in raise the event on the runtime as well as receive it.
        return record("onHubLoaded", hubID, text, value);
    }
    HRESULT STDMETHODCALLTYPE onHubUnloaded(uint32_t hubID) override { return record("onHubUnloaded", hubID); }
    HRESULT STDMETHODCALLTYPE onHubTabSelected(uint32_t tabItemID, uint32_t hubID) override
    {
        // The events take tabItemID before hubID, the reverse of selectHubTab. Both are uint32_t,
        // so the compiler would not notice a mix-up: for tab 5 in hub 9, this event's arguments
        // are 5, 9, while selectHubTab's begin 9, 5.
        return record("onHubTabSelected", tabItemID, hubID);
    }
    HRESULT STDMETHODCALLTYPE onHubTabDeselected(uint32_t tabItemID, uint32_t hubID) override
    {
        return record("onHubTabDeselected", tabItemID, hubID);
    }
    HRESULT STDMETHODCALLTYPE onTabAreaRegistered(uint32_t tabItemID, uint32_t hubID, intptr_t value,
                                                  intptr_t value2) override
    {
        return record("onTabAreaRegistered", tabItemID, hubID, value, value2);
    }
    HRESULT STDMETHODCALLTYPE onSelectionContextRequested(
        uint32_t tabItemID, uint32_t hubID, std::shared_ptr<OrvaneSelectionContextStruct> selectionContext) override
    {
        // The context is only journalled: nothing is filled in, and no member keeps the pointer,
        // so the recorder does not prolong the structure's life past the call.
        return record("onSelectionContextRequested", tabItemID, hubID, selectionContext);
    }
    HRESULT STDMETHODCALLTYPE onRegisteredPresenceDrawArea(uint32_t presenceAreaID, uint32_t hubID,
                                                           intptr_t value) override
    {
        return record("onRegisteredPresenceDrawArea", presenceAreaID, hubID, value);
    }

    // IOrvaneDiagnostics
    HRESULT STDMETHODCALLTYPE addUpdateServerHealth(uint32_t serverHealthID, const wchar_t* text, const wchar_t* text2,
                                                    const wchar_t* text3, intptr_t value) override
    {
        // Three texts in a row share one type, so only their order says which is which.
        return record("addUpdateServerHealth", serverHealthID, text, text2, text3, value);
    }
    HRESULT STDMETHODCALLTYPE removeServerHealth(uint32_t serverHealthID) override
    {
        return record("removeServerHealth", serverHealthID);
    }
    HRESULT STDMETHODCALLTYPE InsertHubStatusbar(uint32_t hubStatusbarID, intptr_t value, const wchar_t* text) override
    {
        return record("InsertHubStatusbar", hubStatusbarID, value, text);
    }
    HRESULT STDMETHODCALLTYPE RemoveHubStatusbar(uint32_t hubStatusbarID) override
    {
        return record("RemoveHubStatusbar", hubStatusbarID);
    }

    // IOrvaneSearchArea
    HRESULT STDMETHODCALLTYPE InsertSearchBox(uint32_t searchAreaID, intptr_t searchAreaHWND,
                                              const wchar_t* searchAreaName, const wchar_t* searchBoxPromptText,
                                              intptr_t value, bool setFocus, std::shared_ptr<void> payload,
                                              const wchar_t* buttonTypes, int32_t searchResultView,
                                              bool searchCiOnly) override
    {
        // The longest argument list of the class. A call by name needs ten entries in this order,
        // with the HWND and `value` held as intptr_t, the two flags as bool and searchResultView
        // as int32_t.
        return record("InsertSearchBox", searchAreaID, searchAreaHWND, searchAreaName, searchBoxPromptText, value,
                      setFocus, payload, buttonTypes, searchResultView, searchCiOnly);
    }
    HRESULT STDMETHODCALLTYPE RemoveSearchBox(uint32_t searchAreaID) override
    {
        return record("RemoveSearchBox", searchAreaID);
    }
    HRESULT STDMETHODCALLTYPE HideSearchOverlay(uint32_t searchAreaID) override
    {
        return record("HideSearchOverlay", searchAreaID);
    }
    HRESULT STDMETHODCALLTYPE PopulateSearchBox(uint32_t searchAreaID, std::shared_ptr<void> payload) override
    {
        // The payload is type-erased, so the recorder cannot look inside it. For a call by name
        // the entry must hold a std::shared_ptr<void>, not a shared_ptr to the concrete type.
        return record("PopulateSearchBox", searchAreaID, payload);
    }
    HRESULT STDMETHODCALLTYPE SetSearchBoxFocus(uint32_t searchAreaID, bool flag) override
    {
        return record("SetSearchBoxFocus", searchAreaID, flag);
    }
    HRESULT STDMETHODCALLTYPE SetSearchBoxPromptText(uint32_t searchAreaID, const wchar_t* text,
                                                     std::string narrowText) override
    {
        // One wide and one narrow text: in a call by name the first must be held as const wchar_t*
        // and the second as std::string. The string crosses the library boundary by value, so both
        // sides need the same std::string layout.
        return record("SetSearchBoxPromptText", searchAreaID, text, narrowText);
    }
    HRESULT STDMETHODCALLTYPE SetSearchOverlayOffset(uint32_t searchAreaID, intptr_t value, intptr_t value2,
                                                     intptr_t value3, intptr_t value4) override
    {
        return record("SetSearchOverlayOffset", searchAreaID, value, value2, value3, value4);
    }
    HRESULT STDMETHODCALLTYPE EnableSearchBox(uint32_t searchAreaID, bool flag) override
    {
        return record("EnableSearchBox", searchAreaID, flag);
    }
    HRESULT STDMETHODCALLTYPE AddSearchOverlayButton(uint32_t searchAreaID, intptr_t value, const wchar_t* text,
                                                     const wchar_t* text2, intptr_t value2,
                                                     const wchar_t* text3) override
    {
        return record("AddSearchOverlayButton", searchAreaID, value, text, text2, value2, text3);
    }
    HRESULT STDMETHODCALLTYPE RemoveSearchOverlayButton(uint32_t searchAreaID, intptr_t value) override
    {
        return record("RemoveSearchOverlayButton", searchAreaID, value);
    }
    // With no parameters, record() gets an empty pack and the event name carries the whole
    // message. The same four methods can be called by name with an empty or a null argument list.
    HRESULT STDMETHODCALLTYPE EnableCallButton() override { return record("EnableCallButton"); }
    HRESULT STDMETHODCALLTYPE DisableCallButton() override { return record("DisableCallButton"); }
    HRESULT STDMETHODCALLTYPE EnableCallCapability() override { return record("EnableCallCapability"); }
    HRESULT STDMETHODCALLTYPE DisableCallCapability() override { return record("DisableCallCapability"); }
    HRESULT STDMETHODCALLTYPE DoDefaultAction(uint32_t searchAreaID, std::shared_ptr<void> payload) override
    {
        return record("DoDefaultAction", searchAreaID, payload);
    }

    // IOrvaneSearchAreaEvents
    HRESULT STDMETHODCALLTYPE onSearchboxSelection(uint32_t searchAreaID, std::shared_ptr<void> payload) override
    {
        return record("onSearchboxSelection", searchAreaID, payload);
    }
    HRESULT STDMETHODCALLTYPE onSearchboxAction(uint32_t searchAreaID, std::shared_ptr<void> payload) override
    {
        return record("onSearchboxAction", searchAreaID, payload);
    }
    HRESULT STDMETHODCALLTYPE onSearchboxFocus(uint32_t searchAreaId, bool flag) override
    {
        return record("onSearchboxFocus", searchAreaId, flag);
    }
    HRESULT STDMETHODCALLTYPE onSearchboxOverlayDisplayed(uint32_t searchAreaId, bool flag) override
    {
        return record("onSearchboxOverlayDisplayed", searchAreaId, flag);
    }
    HRESULT STDMETHODCALLTYPE onSearchboxPreEscapePressed(uint32_t searchAreaId) override
    {
        return record("onSearchboxPreEscapePressed", searchAreaId);
    }
    HRESULT STDMETHODCALLTYPE onSearchboxEscapePressed(uint32_t searchAreaId, bool flag) override
    {
        return record("onSearchboxEscapePressed", searchAreaId, flag);
    }
    HRESULT STDMETHODCALLTYPE onSearchboxOverlaySelection(uint32_t searchAreaId,
                                                          std::shared_ptr<void> payload) override
    {
        return record("onSearchboxOverlaySelection", searchAreaId, payload);
    }
    HRESULT STDMETHODCALLTYPE onSearchboxPreActionEnter(uint32_t searchAreaId, std::shared_ptr<void> payload) override
    {
        return record("onSearchboxPreActionEnter", searchAreaId, payload);
    }
    HRESULT STDMETHODCALLTYPE onSearchBoxInserted(intptr_t value, const wchar_t* text, const wchar_t* text2) override
    {
        // The first parameter is an intptr_t here, not the uint32_t area ID of the events above,
        // and so it is in several events below. A call by name that passes a uint32_t 7 fails on
        // the type, though the number would fit.
        return record("onSearchBoxInserted", value, text, text2);
    }
    HRESULT STDMETHODCALLTYPE onSearchBoxRemoved(intptr_t value) override
    {
        return record("onSearchBoxRemoved", value);
    }
    HRESULT STDMETHODCALLTYPE onSearchOverlayButtonClicked(intptr_t value, intptr_t value2,
                                                           std::shared_ptr<void> payload) override
    {
        return record("onSearchOverlayButtonClicked", value, value2, payload);
    }
    HRESULT STDMETHODCALLTYPE onSearchboxTextChanged(intptr_t value, std::shared_ptr<void> payload) override
    {
        return record("onSearchboxTextChanged", value, payload);
    }
    HRESULT STDMETHODCALLTYPE onCallButtonClicked(intptr_t value, std::shared_ptr<void> payload) override
    {
        return record("onCallButtonClicked", value, payload);
    }
    HRESULT STDMETHODCALLTYPE onCallButtonFocus(uint32_t searchAreaId, bool flag) override
    {
        // Back to a uint32_t area ID, unlike onCallButtonClicked just above.
        return record("onCallButtonFocus", searchAreaId, flag);
    }
    // Despite its command-like name, this belongs to IOrvaneSearchAreaEvents, as HideLinesList
    // does; calls() must therefore list both under that interface, whose IID is then queried.
    HRESULT STDMETHODCALLTYPE ShowLinesList() override { return record("ShowLinesList"); }
    HRESULT STDMETHODCALLTYPE HideLinesList() override { return record("HideLinesList"); }
    HRESULT STDMETHODCALLTYPE onSearchboxKeyDownAction(intptr_t value, intptr_t value2, intptr_t value3) override
    {
        return record("onSearchboxKeyDownAction", value, value2, value3);
    }

private:
    // Private, so code outside the class can neither delete the object nor put one on the stack;
    // its life is governed by its reference count.
    ~HubRecorder() = default;
};

// ---------------------------------------------------------------- the calling side

// One facade method, called on the runtime's interface with the arguments
// taken from the Args by position and exact type. The call is made here, in
// this library, so the runtime takes this plug-in for the caller.
using Invoker = HRESULT (*)(IOmbrix* runtime, const Args& args);

// Holds an interface and a method's parameter types as separate template arguments, so that invoke
// can both count the types and expand them beside the argument positions.
template <class I, class... P>
struct Call {
    // The method is a template argument, not a run-time one, so each method gets an invoke of its
    // own and the table needs only plain function pointers.
    template <HRESULT (STDMETHODCALLTYPE I::*Method)(P...)>
    static HRESULT invoke(IOmbrix* runtime, const Args& args, const IID& iid)
    {
        // Must come before the arguments are read, because args[K] itself does not check the
        // index. For setTabStatus, with three parameters, a list of two ends here instead of
        // reading a third entry.
        if (args.size() != sizeof...(P)) throw std::invalid_argument("wrong number of arguments");
        I* iface = nullptr;
        // A success code with a null pointer counts as a failure too, so the call below has an
        // object to work on.
        if (FAILED(runtime->QueryInterface(iid, reinterpret_cast<void**>(&iface))) || !iface)
            throw std::runtime_error("the runtime does not answer the interface");
        // QueryInterface has already added a reference. Attach takes it over without adding
        // another, and the destructor gives it back on a normal return as well as when std::get or
        // the facade method throws.
        CComPtr<I> held;
        held.Attach(iface);
        // K runs over 0, 1, 2 and so on in step with P, pairing entry K with parameter K.
        return [&]<size_t... K>(std::index_sequence<K...>) {
            // std::get does not convert: an int32_t entry for a uint32_t parameter throws
            // std::bad_variant_access before the method is entered. Removing const and reference
            // gives the type an entry can hold, as a variant has no reference alternatives.
            return (iface->*Method)(std::get<std::remove_cvref_t<P>>(args[K])...);
        }(std::index_sequence_for<P...>{});
    }
};

// Declared without a body because it is named only inside decltype. It lets the compiler split a
// method pointer: &IOrvaneHub::setTabStatus yields Call<IOrvaneHub, uint32_t, uint32_t, int32_t>.
template <class I, class... P>
Call<I, P...> callOf(HRESULT (STDMETHODCALLTYPE I::*)(P...));

// Makes one table entry from two names, so the text key, the method and the IID cannot drift
// apart: (IOrvaneHub, setTabReady) gives the key "setTabReady", &IOrvaneHub::setTabReady and
// IID_IOrvaneHub. The lambda captures nothing, which is what allows it to become an Invoker. An
// overloaded method would not work here, as &Iface::Method would be ambiguous.
#define HUB_RECORDER_CALL(Iface, Method)                                                         \
    {                                                                                            \
        #Method, [](IOmbrix* runtime, const Args& args) {                                        \
            return decltype(callOf(&Iface::Method))::invoke<&Iface::Method>(runtime, args, IID_##Iface); \
        }                                                                                        \
    }

// Keys are the bare method names without the interface, so a name may occur in one interface only;
// the map holds a single entry per key. Lookup is case-sensitive, and the spelling varies:
// onSearchboxFocus but onSearchBoxInserted.
const std::map<std::string, Invoker>& calls()
{
    // Built on the first call and kept from then on; C++ makes the initialisation of a local
    // static happen once even if two threads arrive together.
    static const std::map<std::string, Invoker> table = {
        HUB_RECORDER_CALL(IOrvaneHub, addHubTab),
        HUB_RECORDER_CALL(IOrvaneHub, removeHubTab),
        HUB_RECORDER_CALL(IOrvaneHub, setTabStatus),
        HUB_RECORDER_CALL(IOrvaneHub, selectHubTab),
        HUB_RECORDER_CALL(IOrvaneHub, setTabReady),
        HUB_RECORDER_CALL(IOrvaneHub, setTabButtonCount),
        HUB_RECORDER_CALL(IOrvaneHub, setTabButtonInnerText),
        HUB_RECORDER_CALL(IOrvaneHub, setTabButtonInfo),
        HUB_RECORDER_CALL(IOrvaneHub, setTabButtonAccText),
        HUB_RECORDER_CALL(IOrvaneHub, registerPresenceDrawArea),
        HUB_RECORDER_CALL(IOrvaneHub, updateSystemTrayInfo),
        HUB_RECORDER_CALL(IOrvaneHub, setHubVisibilityState),
        HUB_RECORDER_CALL(IOrvaneHub, addBadgeToTaskbarIcon),
        HUB_RECORDER_CALL(IOrvaneHub, removeBadgeFromTaskbarIcon),
        HUB_RECORDER_CALL(IOrvaneHub, flashTaskbarIcon),
        HUB_RECORDER_CALL(IOrvaneHub, nonInteractiveSessionStateChanged),
        HUB_RECORDER_CALL(IOrvaneHubEvents, onHubLoaded),
        HUB_RECORDER_CALL(IOrvaneHubEvents, onHubUnloaded),
        HUB_RECORDER_CALL(IOrvaneHubEvents, onHubTabSelected),
        HUB_RECORDER_CALL(IOrvaneHubEvents, onHubTabDeselected),
        HUB_RECORDER_CALL(IOrvaneHubEvents, onTabAreaRegistered),
        HUB_RECORDER_CALL(IOrvaneHubEvents, onSelectionContextRequested),
        HUB_RECORDER_CALL(IOrvaneHubEvents, onRegisteredPresenceDrawArea),
        HUB_RECORDER_CALL(IOrvaneDiagnostics, addUpdateServerHealth),
        HUB_RECORDER_CALL(IOrvaneDiagnostics, removeServerHealth),
        HUB_RECORDER_CALL(IOrvaneDiagnostics, InsertHubStatusbar),
        HUB_RECORDER_CALL(IOrvaneDiagnostics, RemoveHubStatusbar),
        HUB_RECORDER_CALL(IOrvaneSearchArea, InsertSearchBox),
        HUB_RECORDER_CALL(IOrvaneSearchArea, RemoveSearchBox),
        HUB_RECORDER_CALL(IOrvaneSearchArea, HideSearchOverlay),
        HUB_RECORDER_CALL(IOrvaneSearchArea, PopulateSearchBox),
        HUB_RECORDER_CALL(IOrvaneSearchArea, SetSearchBoxFocus),
        HUB_RECORDER_CALL(IOrvaneSearchArea, SetSearchBoxPromptText),
        HUB_RECORDER_CALL(IOrvaneSearchArea, SetSearchOverlayOffset),
        HUB_RECORDER_CALL(IOrvaneSearchArea, EnableSearchBox),
        HUB_RECORDER_CALL(IOrvaneSearchArea, AddSearchOverlayButton),
        HUB_RECORDER_CALL(IOrvaneSearchArea, RemoveSearchOverlayButton),
        HUB_RECORDER_CALL(IOrvaneSearchArea, EnableCallButton),
        HUB_RECORDER_CALL(IOrvaneSearchArea, DisableCallButton),
        HUB_RECORDER_CALL(IOrvaneSearchArea, EnableCallCapability),
        HUB_RECORDER_CALL(IOrvaneSearchArea, DisableCallCapability),
        HUB_RECORDER_CALL(IOrvaneSearchArea, DoDefaultAction),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxSelection),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxAction),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxFocus),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxOverlayDisplayed),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxPreEscapePressed),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxEscapePressed),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxOverlaySelection),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxPreActionEnter),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchBoxInserted),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchBoxRemoved),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchOverlayButtonClicked),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxTextChanged),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onCallButtonClicked),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onCallButtonFocus),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, ShowLinesList),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, HideLinesList),
        HUB_RECORDER_CALL(IOrvaneSearchAreaEvents, onSearchboxKeyDownAction),
    };
    return table;
}

// Gives createObject<HubRecorder> the plain function signature that a class entry stores.
HRESULT createRecorder(REFIID riid, void** ppv) { return ombrix_sdk::createObject<HubRecorder>(riid, ppv); }

// Ties the CLSID to its creating function. A request for a class goes through this table, so
// another class in the library would need a row here.
const ombrix_sdk::ClassEntry kClasses[] = {{CLSID_Recorder, &createRecorder}};

}  // namespace

// The exported entry through which the host asks for the class; the table lookup and the result
// code are left to getClassObject.
OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

// Takes the arguments by pointer, so null can stand for "none". A std::exception is turned into a
// "threw" journal line and E_FAIL, whereas FacadeRecorderCall lets it go on to the test.
OMBRIX_PLUGIN_EXPORT HRESULT HubRecorderCall(const char* method, const Args* args)
{
    // The tests reach this function by its symbol and call it through CallFn, where no compiler
    // checks the match; a changed signature therefore has to fail the build here.
    static_assert(std::is_same_v<decltype(&HubRecorderCall), hub_recorder::CallFn>);
    try {
        // A null name is looked up as the empty string, which is no key of the table, so it ends
        // as "no such method" and not as a std::string built from null.
        auto call = calls().find(method ? method : "");
        if (call == calls().end()) throw std::invalid_argument(std::string("no such method: ") + (method ? method : ""));
        // Checked after the name, so a misspelt method is reported as such even when there is no
        // runtime yet.
        if (!test_plugin::g_runtime) throw std::runtime_error("the plug-in has no runtime");
        // A null args becomes an empty list, which suits EnableCallButton but gives "wrong number
        // of arguments" for a method with parameters. The conditional yields a copy that lives
        // until the call is over, so its shared pointers hold their targets that long.
        HRESULT hr = call->second(test_plugin::g_runtime, args ? *args : Args{});
        // Written for a failing HRESULT too: "returned" says that the call came back without an
        // exception, not that it succeeded. `method` cannot be null here, as the lookup above
        // would have thrown.
        journal("returned", method);
        return hr;
    } catch (const std::exception& e) {
        // The journal is what tells this case from a facade method that itself returned E_FAIL.
        // The line holds the exception's text and not the method's name.
        journal("threw", e.what());
        return E_FAIL;
    }
}
