// The conversation recorder plug-in (see convrecorder.h). One source, built as
// conv_recorder_a.so, _b.so and _c.so: each file is a plug-in of its own, with
// its own statics, named after its file.
#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "convrecorder.h"
#include "ombrix/sdk.h"
#include "pluginbase.h"
#include "pluginjournal.h"

namespace {

using namespace conv_recorder;
using test_plugin::journal;

// Implements a COM plug-in class whose interface methods hand their arguments to one shared
// helper, which writes a journal line and then stores a recognisable value in whatever the caller
// can read back. A second path goes the other way: an exported function looks a method up by name
// in a table, checks the loosely typed arguments against its real signature and calls it on the
// runtime. The two paths meet in a static pointer to the most recently built plug-in object, so
// outgoing calls work only after the class factory has made one and the runtime pointer is set.
constexpr CLSID CLSID_Recorder = makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}");

// 1 for conv_recorder_a, 2 for _b, 3 for _c.
int mark()
{
    // The last letter of the plug-in name gives the number, so "conv_recorder_b" yields 'b' - 'a'
    // + 1 = 2. A build whose name ends in anything but a lower-case letter would get a meaningless
    // mark. An empty name gives 0, which no real recorder uses.
    const std::string& name = test_plugin::pluginName();
    return name.empty() ? 0 : name.back() - 'a' + 1;
}

// What a receiver does with each argument besides journalling it.
template <class T>
void answer(const T&)
{
}
// Chosen over the empty template for writable integer pointers because T* is the more specialised
// match. The const test keeps text arguments (const wchar_t*) out, since wchar_t is itself an
// integral type and would otherwise be written to. A pointer-sized integer passed by value is not
// a pointer here and falls to the empty version.
template <class T>
    requires(std::is_integral_v<T> && !std::is_const_v<T> && !std::is_same_v<T, bool>)
void answer(T* out)
{
    // The answer is cut to the width of T: for mark 1 a uint32_t receives 0xA5A5A501 and an
    // intptr_t 0xA5A5A5A5A5A5A501. A null pointer is accepted and still shows in the journal as
    // "@null".
    if (out) *out = answerOf<T>(mark());
}
inline void answer(const std::shared_ptr<ConversationIdList>& ids)
{
    // Appends instead of replacing, so when several recorders are handed the same container it
    // ends up with one id from each, in the order they ran.
    if (ids) ids->push_back(answerOf<uint32_t>(mark()));
}

// Common body of all the receivers. Overloads of answer and format are picked from the static type
// of each argument, so receivers must pass their parameters on unconverted and in declaration
// order. A new answer overload for a built-in type has to be declared above this template, because
// such types bring no argument-dependent lookup.
template <class... A>
HRESULT record(const char* method, const A&... args)
{
    // Pointers are journalled by address and not by content, so the line does not depend on what
    // answer stores afterwards. A call with id 7 and value 5 gives the arguments
    // "0x00000007,0x0000000000000005".
    journal(method, formatArgs(args...));
    (answer(args), ...);
    return S_OK;
}

// One object carries all the interfaces as separate base classes, each with its own position
// inside the object. Pointers to them therefore differ, and a new interface needs a base here, a
// branch in QueryInterface and its receivers.
class ConvRecorder final : public test_plugin::PluginBase,
                           public IOrvaneMessageBox,
                           public IOrvaneMessageBoxEvents,
                           public IOrvaneNotificationManager,
                           public IOrvaneIntegratedConversationWindow,
                           public IOrvaneProximityManager,
                           public IOrvaneMultilineManager {
public:
    // The object callOn works through. It is a plain pointer that holds no reference, so it does
    // not keep the recorder alive, and building a second recorder makes it point to that one.
    static ConvRecorder* s_instance;

    ConvRecorder() { s_instance = this; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // The out location is cleared before the comparison chain, so a caller that asks for an
        // unsupported interface gets null together with E_NOINTERFACE.
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown and IOrvanePlugin share one answer because COM requires the IUnknown pointer of
        // an object to be the same on each request. The static_cast in each branch moves the
        // pointer to the matching base; storing this without it would give the caller the wrong
        // method table.
        if (riid == IID_IUnknown || riid == IID_IOrvanePlugin) *ppv = static_cast<IOrvanePlugin*>(this);
        else if (riid == IID_IOrvaneMessageBox) *ppv = static_cast<IOrvaneMessageBox*>(this);
        else if (riid == IID_IOrvaneMessageBoxEvents) *ppv = static_cast<IOrvaneMessageBoxEvents*>(this);
        else if (riid == IID_IOrvaneNotificationManager) *ppv = static_cast<IOrvaneNotificationManager*>(this);
        else if (riid == IID_IOrvaneIntegratedConversationWindow)
            *ppv = static_cast<IOrvaneIntegratedConversationWindow*>(this);
        else if (riid == IID_IOrvaneProximityManager) *ppv = static_cast<IOrvaneProximityManager*>(this);
        else if (riid == IID_IOrvaneMultilineManager) *ppv = static_cast<IOrvaneMultilineManager*>(this);
        else return E_NOINTERFACE;
        // Reached only when a branch matched, so a failed query leaves the count unchanged. The
        // caller owns this reference and must release it.
        AddRef();
        return S_OK;
    }
    TEST_PLUGIN_REFCOUNT();


    // IOrvaneMessageBox
    HRESULT STDMETHODCALLTYPE showUserMessage(uint32_t messageBoxId, intptr_t value, UserMessageDescriptor descriptor,
                                              intptr_t value2, intptr_t value3, intptr_t value4) override
    {
        // The descriptor is journalled by content: each string as its byte count and hex bytes, so
        // embedded zeros and odd lengths show up in the line.
        return record("showUserMessage", messageBoxId, value, descriptor, value2, value3, value4);
    }
    HRESULT STDMETHODCALLTYPE closeAsynchronousUserMessage(uint32_t messageBoxId, intptr_t value) override
    {
        return record("closeAsynchronousUserMessage", messageBoxId, value);
    }

    // IOrvaneMessageBoxEvents
    HRESULT STDMETHODCALLTYPE onMessageBoxClosed(uint32_t messageBoxId, intptr_t value) override
    {
        return record("onMessageBoxClosed", messageBoxId, value);
    }

    // IOrvaneNotificationManager
    HRESULT STDMETHODCALLTYPE showNotification(std::shared_ptr<void> notification, intptr_t value) override
    {
        // The formatter casts the pointer to conv_recorder::Shared to read its name, so a non-null
        // notification must really be a Shared object. Null is fine and prints as "sp:null".
        return record("showNotification", notification, value);
    }
    HRESULT STDMETHODCALLTYPE removeNotification(intptr_t value) override
    {
        return record("removeNotification", value);
    }
    HRESULT STDMETHODCALLTYPE updateNotification(intptr_t value) override
    {
        return record("updateNotification", value);
    }
    HRESULT STDMETHODCALLTYPE getTestNotificationHeader(uintptr_t header) override
    {
        // The parameter is an integer and not a pointer, which selects the empty answer. Changing
        // its type to a writable integer pointer would make the recorder start storing through it.
        return record("getTestNotificationHeader", header);
    }
    HRESULT STDMETHODCALLTYPE getTestNotificationContent(uintptr_t content) override
    {
        return record("getTestNotificationContent", content);
    }

    // IOrvaneIntegratedConversationWindow
    HRESULT STDMETHODCALLTYPE addConversationPane(uint32_t manager, uint32_t paneId, intptr_t value,
                                                  ConversationPaneDescriptor descriptor, intptr_t value2) override
    {
        // The descriptor appears as its nine 32-bit words in hex, so a field that is shifted or
        // lost on the way changes the text.
        return record("addConversationPane", manager, paneId, value, descriptor, value2);
    }
    HRESULT STDMETHODCALLTYPE addTabStatusIcon(uint32_t manager, uint32_t statusIconId, const wchar_t* text,
                                               intptr_t value, intptr_t value2, intptr_t value3, intptr_t value4,
                                               intptr_t value5, bool flag) override
    {
        // The text is read up to its terminating zero and quoted, with anything outside plain
        // printable ASCII escaped, which keeps the line readable. A null text prints as null
        // without quotes, distinct from the empty string "".
        return record("addTabStatusIcon", manager, statusIconId, text, value, value2, value3, value4, value5, flag);
    }
    HRESULT STDMETHODCALLTYPE removeTabStatusIcon(uint32_t manager, uint32_t statusIconId, intptr_t value) override
    {
        return record("removeTabStatusIcon", manager, statusIconId, value);
    }
    HRESULT STDMETHODCALLTYPE changeConversationPanePreferredSize(uint32_t manager, uint32_t paneId, intptr_t value,
                                                                  intptr_t value2, intptr_t value3) override
    {
        return record("changeConversationPanePreferredSize", manager, paneId, value, value2, value3);
    }
    HRESULT STDMETHODCALLTYPE notifyConversation(uint32_t manager, uint32_t conversationId, const wchar_t* text,
                                                 intptr_t value) override
    {
        return record("notifyConversation", manager, conversationId, text, value);
    }
    HRESULT STDMETHODCALLTYPE removeConversationPane(uint32_t manager, uint32_t paneId, intptr_t value,
                                                     bool flag) override
    {
        return record("removeConversationPane", manager, paneId, value, flag);
    }
    HRESULT STDMETHODCALLTYPE switchToConversation(uint32_t manager, uint32_t paneId, bool flag) override
    {
        return record("switchToConversation", manager, paneId, flag);
    }
    HRESULT STDMETHODCALLTYPE requestPopoutWindow(uint32_t manager, intptr_t value, uint32_t popoutWindowId,
                                                  ConversationPaneDescriptor descriptor, intptr_t value2,
                                                  intptr_t value3, const wchar_t* text, bool flag,
                                                  const wchar_t* text2) override
    {
        // The two texts stand on either side of the flag, in signature order, so swapping them
        // would show in the journal.
        return record("requestPopoutWindow", manager, value, popoutWindowId, descriptor, value2, value3, text, flag,
                      text2);
    }
    HRESULT STDMETHODCALLTYPE showToolbar(uint32_t manager, intptr_t value) override
    {
        return record("showToolbar", manager, value);
    }
    HRESULT STDMETHODCALLTYPE hideToolbar(uint32_t manager, intptr_t value) override
    {
        return record("hideToolbar", manager, value);
    }
    HRESULT STDMETHODCALLTYPE minimizeWindow(uint32_t manager, intptr_t value) override
    {
        return record("minimizeWindow", manager, value);
    }
    HRESULT STDMETHODCALLTYPE restoreWindow(uint32_t manager, intptr_t value) override
    {
        return record("restoreWindow", manager, value);
    }
    HRESULT STDMETHODCALLTYPE minimizeAllWindows(uint32_t manager) override
    {
        return record("minimizeAllWindows", manager);
    }
    HRESULT STDMETHODCALLTYPE restoreAllWindows(uint32_t manager) override
    {
        return record("restoreAllWindows", manager);
    }
    HRESULT STDMETHODCALLTYPE getConversationWindowState(uint32_t manager, uint32_t paneId,
                                                         int32_t* windowState) override
    {
        // For mark 1 the caller's int32_t becomes 0xA5A5A501, which reads as -1515870975 and is
        // not a real window state.
        return record("getConversationWindowState", manager, paneId, windowState);
    }
    HRESULT STDMETHODCALLTYPE setPaneActive(uint32_t manager, uint32_t paneId, intptr_t value) override
    {
        return record("setPaneActive", manager, paneId, value);
    }
    HRESULT STDMETHODCALLTYPE setConversationWindowAlwaysOnTop(uint32_t manager, intptr_t value, bool flag,
                                                               bool flag2) override
    {
        return record("setConversationWindowAlwaysOnTop", manager, value, flag, flag2);
    }
    HRESULT STDMETHODCALLTYPE getHwndForConversation(uint32_t manager, uint32_t conversationId, HWND* hwnd) override
    {
        // HWND is pointer-sized here, so the whole 64-bit pattern is stored; a handle cut to 32
        // bits on its way back loses its upper A5 bytes. The value is a marker and must not be
        // used as a window.
        return record("getHwndForConversation", manager, conversationId, hwnd);
    }
    HRESULT STDMETHODCALLTYPE getHwndForPoppedOutConversation(uint32_t manager, uint32_t conversationId,
                                                              HWND* hwnd) override
    {
        return record("getHwndForPoppedOutConversation", manager, conversationId, hwnd);
    }
    HRESULT STDMETHODCALLTYPE getActiveConversationsIds(uint32_t manager,
                                                        std::shared_ptr<ConversationIdList> conversationIds) override
    {
        // The journal says only "ids" or "ids:null" and leaves the content out, so ids added by an
        // earlier receiver have to be checked in the container itself.
        return record("getActiveConversationsIds", manager, conversationIds);
    }
    HRESULT STDMETHODCALLTYPE getCurrentConversationId(uint32_t manager, uint32_t* currentConversationId) override
    {
        return record("getCurrentConversationId", manager, currentConversationId);
    }
    HRESULT STDMETHODCALLTYPE switchToNextConversation(uint32_t manager) override
    {
        return record("switchToNextConversation", manager);
    }
    HRESULT STDMETHODCALLTYPE switchToPreviousConversation(uint32_t manager) override
    {
        return record("switchToPreviousConversation", manager);
    }
    HRESULT STDMETHODCALLTYPE isPreloadConversation(uint32_t manager, uint32_t conversationId,
                                                    BOOL* isPreload) override
    {
        // The stored BOOL is the marker pattern: non-zero, so it tests as true, but not equal to 1
        // or TRUE.
        return record("isPreloadConversation", manager, conversationId, isPreload);
    }
    HRESULT STDMETHODCALLTYPE addConversationWindowEventHandler(uint32_t manager, uintptr_t eventHandler) override
    {
        // The handler is journalled as a number. No reference is taken on it and it is never
        // called, so the matching remove call has nothing to undo.
        return record("addConversationWindowEventHandler", manager, eventHandler);
    }
    HRESULT STDMETHODCALLTYPE removeConversationWindowEventHandler(uint32_t manager, uintptr_t eventHandler) override
    {
        return record("removeConversationWindowEventHandler", manager, eventHandler);
    }
    HRESULT STDMETHODCALLTYPE addStatusTabEventHandler(uint32_t manager, uintptr_t eventHandler) override
    {
        return record("addStatusTabEventHandler", manager, eventHandler);
    }
    HRESULT STDMETHODCALLTYPE removeStatusTabEventHandler(uint32_t manager, uintptr_t eventHandler) override
    {
        return record("removeStatusTabEventHandler", manager, eventHandler);
    }
    HRESULT STDMETHODCALLTYPE setConversationAreaHandle(uint32_t manager, intptr_t value, intptr_t value2) override
    {
        return record("setConversationAreaHandle", manager, value, value2);
    }
    HRESULT STDMETHODCALLTYPE switchToConversationById(uint32_t manager, uint32_t conversationId, bool flag) override
    {
        return record("switchToConversationById", manager, conversationId, flag);
    }
    HRESULT STDMETHODCALLTYPE closeConversation(uint32_t manager, uint32_t conversationId) override
    {
        return record("closeConversation", manager, conversationId);
    }
    HRESULT STDMETHODCALLTYPE setChatsTabSelected(uint32_t manager, bool selected) override
    {
        return record("setChatsTabSelected", manager, selected);
    }
    HRESULT STDMETHODCALLTYPE isChatsTabSelected(uint32_t manager, intptr_t value, BOOL* isSelected) override
    {
        return record("isChatsTabSelected", manager, value, isSelected);
    }
    HRESULT STDMETHODCALLTYPE updateMiniSize(uint32_t manager, intptr_t value, intptr_t value2,
                                             intptr_t value3) override
    {
        return record("updateMiniSize", manager, value, value2, value3);
    }
    HRESULT STDMETHODCALLTYPE PreLogOut(uint32_t manager, bool flag) override
    {
        return record("PreLogOut", manager, flag);
    }

    // IOrvaneProximityManager
    HRESULT STDMETHODCALLTYPE InsertProximityStatusbar(uint32_t statusbarID, intptr_t statusbarAreaHobr,
                                                       const wchar_t* statusbarName) override
    {
        return record("InsertProximityStatusbar", statusbarID, statusbarAreaHobr, statusbarName);
    }
    HRESULT STDMETHODCALLTYPE RemoveProximityStatusbar(uint32_t statusbarID) override
    {
        return record("RemoveProximityStatusbar", statusbarID);
    }
    HRESULT STDMETHODCALLTYPE InsertProximityNameStrip(uint32_t namestripID, intptr_t namestripAreaHobr,
                                                       const wchar_t* namestripName) override
    {
        return record("InsertProximityNameStrip", namestripID, namestripAreaHobr, namestripName);
    }
    HRESULT STDMETHODCALLTYPE RemoveProximityNameStrip(uint32_t namestripID) override
    {
        return record("RemoveProximityNameStrip", namestripID);
    }

    // IOrvaneMultilineManager
    HRESULT STDMETHODCALLTYPE SetMultilineHubAreaHandle(intptr_t hubAreaHandle) override
    {
        return record("SetMultilineHubAreaHandle", hubAreaHandle);
    }

    // Returns the plug-in's global without adding a reference. It can be null, which callOn checks
    // before using it.
    IOmbrix* runtime() const { return test_plugin::g_runtime; }

private:
    // Being private, it rules out recorders on the stack and a delete from outside the class; the
    // object has to be ended by its own members.
    ~ConvRecorder()
    {
        // The comparison matters when two recorders overlap: if A is built, then B, the pointer
        // names B, and destroying A must not clear it. Destroying B does clear it, even while A is
        // still alive.
        if (s_instance == this) s_instance = nullptr;
    }
};

// Null until the first recorder is built, so outgoing calls made before that end with
// E_NOINTERFACE.
ConvRecorder* ConvRecorder::s_instance = nullptr;

// ---------------------------------------------------------------- calls out

// Calls `method` of interface I on the runtime with `args`, each of which must
// hold exactly the parameter's type. The facade call is made here, in this
// library's code, so the host sees this plug-in as the caller.
template <class I, class... P>
HRESULT callOn(const char* name, REFIID iid, HRESULT (STDMETHODCALLTYPE I::*method)(P...), const std::vector<Arg>& args)
{
    ConvRecorder* self = ConvRecorder::s_instance;
    if (!self || !self->runtime()) return E_NOINTERFACE;
    // Must come before the type check, because args[K] does no bounds checking. For a method with
    // two parameters, a list of one or three arguments stops here.
    if (args.size() != sizeof...(P)) return E_INVALIDARG;
    // Tests that each variant holds exactly the parameter's type, with no conversion: a uint32_t
    // given for an intptr_t parameter is refused. This also makes the std::get calls below unable
    // to throw. A parameter type that is not listed in Arg does not compile.
    bool fits = [&]<size_t... K>(std::index_sequence<K...>) {
        return (std::holds_alternative<P>(args[K]) && ...);
    }(std::index_sequence_for<P...>{});
    if (!fits) return E_INVALIDARG;
    I* iface = nullptr;
    // Every failure of the query is reported as E_NOINTERFACE, including a success code that comes
    // with a null pointer, so the runtime's own error code is not passed on.
    if (FAILED(self->runtime()->QueryInterface(iid, reinterpret_cast<void**>(&iface))) || !iface) return E_NOINTERFACE;
    CComPtr<I> held;
    // Attach takes over the reference QueryInterface already added; assigning the pointer would
    // add a second one that nobody releases. Doing it before the call means the reference is
    // dropped even when the call throws.
    held.Attach(iface);
    // Written only after all checks have passed, so a refused call leaves no trace in the journal.
    journal("calling", name);
    HRESULT hr = [&]<size_t... K>(std::index_sequence<K...>) {
        // Expands the list back into an ordinary call, for example get<uint32_t>(args[0]),
        // get<intptr_t>(args[1]). The arguments are copied out of the const list, so a shared_ptr
        // keeps its object alive during the call and the same list can be used again.
        return (iface->*method)(std::get<P>(args[K])...);
    }(std::index_sequence_for<P...>{});
    // Written whatever the result code is; a failing HRESULT shows only in the return value.
    journal("returned", name);
    return hr;
}

// A plain function pointer is enough for the table, since the lambdas stored in it capture
// nothing.
typedef HRESULT (*Caller)(const std::vector<Arg>& args);

struct MethodEntry {
    const char* name;
    Caller call;
};

// Builds a row from one spelling of the method, so the lookup name and the call cannot drift
// apart. The member pointer lets callOn deduce the interface and the parameter types:
// SetMultilineHubAreaHandle gives P = intptr_t. An overloaded method could not be deduced this
// way.
#define CONV_METHOD(Iface, Method) \
    {#Method, [](const std::vector<Arg>& args) { return callOn(#Method, IID_##Iface, &Iface::Method, args); }}

// Each receiver of the class has a row here, and a new one needs its own row to be callable by
// name. Names must be unique across the interfaces, because the first match wins.
const MethodEntry kMethods[] = {
    CONV_METHOD(IOrvaneMessageBox, showUserMessage),
    CONV_METHOD(IOrvaneMessageBox, closeAsynchronousUserMessage),
    CONV_METHOD(IOrvaneMessageBoxEvents, onMessageBoxClosed),
    CONV_METHOD(IOrvaneNotificationManager, showNotification),
    CONV_METHOD(IOrvaneNotificationManager, removeNotification),
    CONV_METHOD(IOrvaneNotificationManager, updateNotification),
    CONV_METHOD(IOrvaneNotificationManager, getTestNotificationHeader),
    CONV_METHOD(IOrvaneNotificationManager, getTestNotificationContent),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, addConversationPane),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, addTabStatusIcon),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, removeTabStatusIcon),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, changeConversationPanePreferredSize),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, notifyConversation),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, removeConversationPane),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, switchToConversation),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, requestPopoutWindow),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, showToolbar),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, hideToolbar),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, minimizeWindow),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, restoreWindow),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, minimizeAllWindows),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, restoreAllWindows),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, getConversationWindowState),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, setPaneActive),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, setConversationWindowAlwaysOnTop),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, getHwndForConversation),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, getHwndForPoppedOutConversation),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, getActiveConversationsIds),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, getCurrentConversationId),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, switchToNextConversation),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, switchToPreviousConversation),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, isPreloadConversation),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, addConversationWindowEventHandler),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, removeConversationWindowEventHandler),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, addStatusTabEventHandler),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, removeStatusTabEventHandler),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, setConversationAreaHandle),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, switchToConversationById),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, closeConversation),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, setChatsTabSelected),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, isChatsTabSelected),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, updateMiniSize),
    CONV_METHOD(IOrvaneIntegratedConversationWindow, PreLogOut),
    CONV_METHOD(IOrvaneProximityManager, InsertProximityStatusbar),
    CONV_METHOD(IOrvaneProximityManager, RemoveProximityStatusbar),
    CONV_METHOD(IOrvaneProximityManager, InsertProximityNameStrip),
    CONV_METHOD(IOrvaneProximityManager, RemoveProximityNameStrip),
    CONV_METHOD(IOrvaneMultilineManager, SetMultilineHubAreaHandle),
};

// Creation also redirects outgoing calls, since the constructor records the new object in
// s_instance.
HRESULT createRecorder(REFIID riid, void** ppv) { return ombrix_sdk::createObject<ConvRecorder>(riid, ppv); }

// Ties the class id to its creator. The id has to match the one the host uses to ask for this
// plug-in.
const ombrix_sdk::ClassEntry kClasses[] = {{CLSID_Recorder, &createRecorder}};

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

// The method name is matched exactly, including case, so "PreLogOut" is found and "preLogOut" is
// not. The result of the called method is returned unchanged, so an E_NOINTERFACE may come from
// the lookup, from callOn or from the method itself.
OMBRIX_PLUGIN_EXPORT HRESULT ConvRecorderCall(const char* method, const std::vector<Arg>& args)
{
    // The null test protects strcmp; a null name matches no row and ends in E_NOINTERFACE like an
    // unknown one.
    for (const MethodEntry& entry : kMethods)
        if (method && std::strcmp(entry.name, method) == 0) return entry.call(args);
    return E_NOINTERFACE;
}
