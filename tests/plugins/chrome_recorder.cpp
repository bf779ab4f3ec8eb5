// The chrome facade recorder: a test plug-in that implements the status bar,
// shell menu and options window interfaces and their event interfaces,
// journals every call it receives, and makes calls on the runtime's facades
// from inside its own library (facaderecorder.h). One source, built as
// several library files (chrome_a.so, chrome_b.so, ...): each is a plug-in of
// its own, named after its file, with the recorders' class ID.
//
// Besides the facade calls it journals initPlugin, startPlugin and destroy.
// An item list (addUpdateMenuItems) is written as list@<address>[<command ID
// of each record, or null>], or null.
#include <atomic>
#include <vector>

#include "facaderecorder.h"
#include "ombrix/iorvaneoptionswindow.h"
#include "ombrix/iorvaneoptionswindowtab.h"
#include "ombrix/iorvaneshellmenu.h"
#include "ombrix/iorvaneshellmenuevents.h"
#include "ombrix/iorvanestatusbar.h"
#include "ombrix/iorvanestatusbarevents.h"
#include "ombrix/pluginclassfactory.h"
#include "pluginbase.h"

// Teaches the journal to write an item list. It has to be declared before the receiver classes
// below first need the text of this argument type, because a specialisation that comes after its
// first use is an error.
template <>
struct FacadeArgText<std::shared_ptr<ShellMenuItemList>> {
    // The address identifies the list object, so a journal can show whether a receiver got the
    // very list the caller passed or a different one. A list with one record and one null entry is
    // written as list@<address>[<ID>,null], and an empty list as list@<address>[].
    static std::string of(const std::shared_ptr<ShellMenuItemList>& items)
    {
        // Tested first, so that a missing list stays distinct from a list without entries.
        if (!items) return "null";
        std::string out = "list@" + test_plugin::hex(reinterpret_cast<uintptr_t>(items.get())) + "[";
        for (size_t i = 0; i < items->size(); ++i) {
            // The comma goes in front of each entry but the first, so none is left at the end.
            if (i) out += ",";
            // An entry may be null; it is written as such instead of being read.
            ShellMenuItemRecord* record = (*items)[i];
            out += record ? FacadeArgText<uint32_t>::of(record->commandId) : "null";
        }
        return out + "]";
    }
};

namespace {

using facade_recorder::CallerPart;
using facade_recorder::ReceiverPart;

// Each entry names a method, its parameter list and the same parameters as call arguments. X is a
// macro passed in by the user of the list, so one list can generate different method bodies. The
// inner parentheses keep commas from splitting a parameter list into separate macro arguments.
// When editing an entry, keep the arguments in parameter order: swapping isMasterPane and value,
// for example, would still compile, since bool and intptr_t convert to each other.
#define STATUSBAR_METHODS(X)                                                                                        \
    X(registerStatusBarPane,                                                                                        \
      (uint32_t statusBarId, uint32_t paneId, const wchar_t* buttonMetadata, bool isMasterPane, intptr_t value),      \
      (statusBarId, paneId, buttonMetadata, isMasterPane, value))                                                   \
    X(removeStatusBarPane, (uint32_t statusBarId, uint32_t paneId), (statusBarId, paneId))                          \
    X(showStatusBarProgress,                                                                                        \
      (uint32_t statusBarId, uint32_t paneId, intptr_t value, const wchar_t* text, bool flag),                       \
      (statusBarId, paneId, value, text, flag))                                                                     \
    X(hideStatusBarProgress, (uint32_t statusBarId, uint32_t paneId), (statusBarId, paneId))

// The names differ in their capitals, as in onStatusbarLoaded and OnStatusBarPaneRegistered. The
// spelling becomes the generated method's name, so it must stay exactly as the interface has it.
#define STATUSBAR_EVENTS_METHODS(X)                                                      \
    X(onStatusbarLoaded, (uint32_t statusBarId, intptr_t value), (statusBarId, value))    \
    X(onStatusbarUnloaded, (uint32_t statusBarId), (statusBarId))                        \
    X(OnStatusBarPaneRegistered, (uint32_t paneId, intptr_t value), (paneId, value))

// The two add methods are close but not alike. The single form takes commandId before commandType,
// while the list form has no commandId and takes items after isEnabled. items is a shared_ptr
// passed by value, so a call holds its own reference to the list for as long as it runs, and its
// journal text comes from the specialisation above.
#define SHELLMENU_METHODS(X)                                                                                          \
    X(addUpdateMenuItem,                                                                                              \
      (uint32_t menuId, const wchar_t* menuName, uint32_t commandId, const wchar_t* commandType,                      \
       const wchar_t* itemText, bool isChecked, bool isEnabled, const wchar_t* menuSubType,                           \
       const wchar_t* preferredGroupPosition, int32_t preferredItemPosition),                                         \
      (menuId, menuName, commandId, commandType, itemText, isChecked, isEnabled, menuSubType, preferredGroupPosition,  \
       preferredItemPosition))                                                                                        \
    X(addUpdateMenuItems,                                                                                             \
      (uint32_t menuId, const wchar_t* menuName, const wchar_t* commandType, const wchar_t* itemText, bool isChecked,  \
       bool isEnabled, std::shared_ptr<ShellMenuItemList> items, const wchar_t* menuSubType,                          \
       const wchar_t* preferredGroupPosition, int32_t preferredItemPosition),                                         \
      (menuId, menuName, commandType, itemText, isChecked, isEnabled, items, menuSubType, preferredGroupPosition,      \
       preferredItemPosition))                                                                                        \
    X(updateMenuItem, (uint32_t menuId, uint32_t commandId, const wchar_t* text, bool flag1, bool flag2),            \
      (menuId, commandId, text, flag1, flag2))                                                                        \
    X(updateMenuItemText, (uint32_t menuId, uint32_t commandId, const wchar_t* text), (menuId, commandId, text))     \
    X(updateMenuItemState, (uint32_t menuId, uint32_t commandId, bool flag1, bool flag2),                            \
      (menuId, commandId, flag1, flag2))                                                                              \
    X(removeMenuItem, (uint32_t menuId, uint32_t commandId), (menuId, commandId))

// onShellMenuCommandExecuted takes commandId first and menuId second, the reverse of
// updateMenuItem and removeMenuItem. Both are uint32_t, so the compiler would not notice a swap.
#define SHELLMENU_EVENTS_METHODS(X)                                                                                 \
    X(onShellMenuLoaded, (uint32_t menuId, intptr_t value, std::shared_ptr<void> data), (menuId, value, data))       \
    X(onShellMenuOpened, (uint32_t menuId, intptr_t value, std::shared_ptr<void> data), (menuId, value, data))       \
    X(onShellMenuClosed, (uint32_t menuId), (menuId))                                                               \
    X(onShellMenuUnloaded, (uint32_t menuId), (menuId))                                                             \
    X(onShellMenuCommandExecuted,                                                                                   \
      (uint32_t commandId, uint32_t menuId, std::shared_ptr<void> data, const wchar_t* text),                       \
      (commandId, menuId, data, text))

// unRegisterTab and setOKEnabled take an integer, while the other methods here take wide strings.
#define OPTIONSWINDOW_METHODS(X)                                              \
    X(registerTab, (const wchar_t* id, const wchar_t* name), (id, name))      \
    X(unRegisterTab, (intptr_t value), (value))                                \
    X(setOKEnabled, (intptr_t value), (value))                                 \
    X(tabModified, (const wchar_t* tab), (tab))                               \
    X(tabUnModified, (const wchar_t* tab), (tab))                             \
    X(tabEnabled, (const wchar_t* tab), (tab))                                \
    X(tabDisabled, (const wchar_t* tab), (tab))                               \
    X(openWindowAtTab, (const wchar_t* tab), (tab))

// Methods without parameters still give two empty pairs of parentheses, so that an entry has the
// three parts X expects.
#define OPTIONSWINDOWTAB_METHODS(X)                                                                         \
    X(onRegistered, (const wchar_t* tab, intptr_t value1, intptr_t value2), (tab, value1, value2))            \
    X(onUnRegistered, (intptr_t value), (value))                                                             \
    X(onCreateTabs, (), ())                                                                                 \
    X(onOKPressed, (), ())                                                                                  \
    X(onApplyPressed, (), ())                                                                               \
    X(onCancelPressed, (), ())                                                                              \
    X(onClosing, (), ())                                                                                    \
    X(onClosed, (), ())                                                                                     \
    X(onTabSelected, (const wchar_t* tab), (tab))                                                           \
    X(onTabFocus, (const wchar_t* tab), (tab))                                                              \
    X(onTabEnabled, (const wchar_t* tab), (tab))                                                            \
    X(onTabDisabled, (const wchar_t* tab), (tab))

// One receiver and one caller class per interface, both from its list.
#define CHROME_INTERFACE(Iface, LIST)                                                    \
    class Iface##Receiver final : public ReceiverPart<Iface> {                           \
    public:                                                                              \
        using ReceiverPart::ReceiverPart;                                                \
        LIST(FACADE_RECORDER_RECEIVE)                                                    \
    };                                                                                   \
    class Iface##Caller final : public CallerPart<Iface> {                               \
    public:                                                                              \
        Iface##Caller() : CallerPart(IID_##Iface) {}                                     \
        LIST(FACADE_RECORDER_FORWARD)                                                    \
    };

// Each of these lines defines two classes: IOrvaneStatusbarReceiver and IOrvaneStatusbarCaller
// come from the first. The list is expanded once with the receiving macro and once with the
// forwarding macro, so the two classes cannot drift apart in their signatures. The caller's
// interface ID is built by putting IID_ in front of the interface name, so a new interface needs a
// constant of that form.
CHROME_INTERFACE(IOrvaneStatusbar, STATUSBAR_METHODS)
CHROME_INTERFACE(IOrvaneStatusbarEvents, STATUSBAR_EVENTS_METHODS)
CHROME_INTERFACE(IOrvaneShellMenu, SHELLMENU_METHODS)
CHROME_INTERFACE(IOrvaneShellMenuEvents, SHELLMENU_EVENTS_METHODS)
CHROME_INTERFACE(IOrvaneOptionsWindow, OPTIONSWINDOW_METHODS)
CHROME_INTERFACE(IOrvaneOptionsWindowTab, OPTIONSWINDOWTAB_METHODS)

constexpr CLSID CLSID_Recorder = makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}");

// One object that serves seven interfaces. It is the plug-in itself, and it holds one receiver
// member for each of the six facade and event interfaces. QueryInterface hands out the address of
// the matching part, so calls on that pointer go to the receiver that journals them.
class ChromeRecorder final : public test_plugin::PluginBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // A null ppv is refused before anything is written. Otherwise the result is cleared first,
        // so a request for an unknown interface leaves null behind and not an old pointer.
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown and IOrvanePlugin give the same address, which COM needs so that clients can
        // compare objects by their IUnknown pointer. The casts matter throughout this chain: ppv
        // carries no type, so the stored address must be that of the exact interface the caller
        // will treat it as.
        if (riid == IID_IUnknown || riid == IID_IOrvanePlugin) *ppv = static_cast<IOrvanePlugin*>(this);
        else if (riid == IID_IOrvaneStatusbar) *ppv = static_cast<IOrvaneStatusbar*>(&m_statusbar);
        else if (riid == IID_IOrvaneStatusbarEvents) *ppv = static_cast<IOrvaneStatusbarEvents*>(&m_statusbarEvents);
        else if (riid == IID_IOrvaneShellMenu) *ppv = static_cast<IOrvaneShellMenu*>(&m_shellMenu);
        else if (riid == IID_IOrvaneShellMenuEvents) *ppv = static_cast<IOrvaneShellMenuEvents*>(&m_shellMenuEvents);
        else if (riid == IID_IOrvaneOptionsWindow) *ppv = static_cast<IOrvaneOptionsWindow*>(&m_optionsWindow);
        else if (riid == IID_IOrvaneOptionsWindowTab) *ppv = static_cast<IOrvaneOptionsWindowTab*>(&m_optionsTab);
        else return E_NOINTERFACE;
        // The count is raised on the recorder itself, even when a receiver's address is handed
        // out, because the receivers are members and live only as long as it does. The caller owes
        // one Release for each success, while the failure paths return before this line.
        AddRef();
        return S_OK;
    }
    TEST_PLUGIN_REFCOUNT();

    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext*) override
    {
        // runtime() returns a reference, so this assignment sets the pointer shared by the
        // recorder code. It is stored before the call is journalled, so the pointer is in place
        // once the entry appears.
        facade_recorder::runtime() = runtime;
        facade_recorder::journal("initPlugin");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE startPlugin() override
    {
        facade_recorder::journal("startPlugin");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE destroy(bool*) override
    {
        // The journal entry is written first and the runtime pointer is cleared after it, in the
        // reverse order of initPlugin. From then on the recorder code no longer holds a pointer to
        // a runtime that may be going away.
        facade_recorder::journal("destroy");
        facade_recorder::runtime() = nullptr;
        return S_OK;
    }

private:
    // Private, so outside code can neither delete the object nor create it on the stack. Its life
    // is governed by the reference count.
    ~ChromeRecorder() = default;

    // The receivers are given a reference to the recorder while it is still being constructed, so
    // their constructors may keep it but must not call into members that come later. They are
    // destroyed along with the recorder, which is why pointers to them must keep the recorder
    // alive.
    IOrvaneStatusbarReceiver m_statusbar{*this};
    IOrvaneStatusbarEventsReceiver m_statusbarEvents{*this};
    IOrvaneShellMenuReceiver m_shellMenu{*this};
    IOrvaneShellMenuEventsReceiver m_shellMenuEvents{*this};
    IOrvaneOptionsWindowReceiver m_optionsWindow{*this};
    IOrvaneOptionsWindowTabReceiver m_optionsTab{*this};
};

// Links the class ID to the function that creates the object. The ID is fixed in this source, so
// the libraries built from it share it and can be told apart only by their file.
const ombrix_sdk::ClassEntry kClasses[] = {{CLSID_Recorder, &ombrix_sdk::createObject<ChromeRecorder>}};

}  // namespace

// The library's exported entry for creating objects. It passes the request on with the table above
// and returns the result unchanged, so a new class needs only a new row there.
OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

// Hands out the sending side, the counterpart of QueryInterface above: these objects forward
// calls, while the recorder's receivers journal the calls that arrive. The result is untyped, so
// the user must cast it to exactly the interface that iid names.
OMBRIX_PLUGIN_EXPORT void* FacadeRecorderCaller(const GUID* iid)
{
    // The six callers are made on the first call of this function and live as long as the library
    // stays loaded. The user borrows the pointer: no reference is added here, and repeated calls
    // with the same ID give the same object. They exist apart from any ChromeRecorder, so a
    // pointer can be fetched before a plug-in object is created.
    static IOrvaneStatusbarCaller statusbar;
    static IOrvaneStatusbarEventsCaller statusbarEvents;
    static IOrvaneShellMenuCaller shellMenu;
    static IOrvaneShellMenuEventsCaller shellMenuEvents;
    static IOrvaneOptionsWindowCaller optionsWindow;
    static IOrvaneOptionsWindowTabCaller optionsTab;
    // Comes before the comparisons because they read through the pointer.
    if (!iid) return nullptr;
    // Each cast picks the interface part of the caller before the pointer loses its type on
    // return. Without it the address of the whole object would be returned, which need not be the
    // address of that part.
    if (*iid == IID_IOrvaneStatusbar) return static_cast<IOrvaneStatusbar*>(&statusbar);
    if (*iid == IID_IOrvaneStatusbarEvents) return static_cast<IOrvaneStatusbarEvents*>(&statusbarEvents);
    if (*iid == IID_IOrvaneShellMenu) return static_cast<IOrvaneShellMenu*>(&shellMenu);
    if (*iid == IID_IOrvaneShellMenuEvents) return static_cast<IOrvaneShellMenuEvents*>(&shellMenuEvents);
    if (*iid == IID_IOrvaneOptionsWindow) return static_cast<IOrvaneOptionsWindow*>(&optionsWindow);
    if (*iid == IID_IOrvaneOptionsWindowTab) return static_cast<IOrvaneOptionsWindowTab*>(&optionsTab);
    // An ID outside the six, IUnknown and IOrvanePlugin included, gives null, so the user has to
    // check the result before casting it.
    return nullptr;
}
