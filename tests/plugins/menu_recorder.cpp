// The menu recorder plug-in (see menurecorder.h). One source, built as
// menu_recorder_a.so, _b.so and _c.so: each file is a plug-in of its own,
// named after its file, with its own runtime pointer.
#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include "menurecorder.h"
#include "ombrix/iombrix.h"
#include "ombrix/iorvaneaddcontactwindow.h"
#include "ombrix/iorvaneaddcustompresencewindow.h"
#include "ombrix/iorvanecustommenu.h"
#include "ombrix/iorvanecustommenuevents.h"
#include "ombrix/iorvanedraganddropevents.h"
#include "ombrix/iorvaneerrorlist.h"
#include "ombrix/iorvanegroupchatdialog.h"
#include "ombrix/iorvaneintegratedconversationwindowevents.h"
#include "ombrix/iorvanelogin.h"
#include "ombrix/iorvanemultilineevents.h"
#include "ombrix/iorvaneownerdrawmenuevents.h"
#include "ombrix/iorvaneplugin.h"
#include "ombrix/iorvaneresetevent.h"
#include "ombrix/iorvaneshowsimplebrowserwindow.h"
#include "ombrix/pluginclassfactory.h"
#include "pluginbase.h"
#include "pluginjournal.h"

namespace {

using menu_recorder::Arg;
using menu_recorder::formatArgs;
using test_plugin::journal;
using test_plugin::pluginName;
using test_plugin::switchOn;

// The same class ID is compiled into all three libraries, so it cannot tell _a from _b. What
// differs between them is the plug-in name, which mark() turns into a number.
constexpr CLSID CLSID_MenuRecorder = makeGuid("{3B8E1D47-6C2A-4F95-A0D3-7E41B9C25F68}");

// 1 for menu_recorder_a, 2 for _b, ...
int32_t mark() { return pluginName().empty() ? 0 : pluginName().back() - 'a' + 1; }

// Facade methods hand their own parameters straight on, so A is deduced from the declared types
// and formatArgs sees a bool as a bool and a uint32_t ID as such. Casting an argument on the way
// in could change its journal text, and with it what a test has to expect. The result is S_OK
// whatever the values were.
template <class... A>
HRESULT received(const char* method, const A&... args)
{
    journal(method, formatArgs(args...));
    return S_OK;
}

// The query methods answer through the memory their last word points to.
template <class... A>
HRESULT answered(const char* method, intptr_t answer, const A&... args)
{
    // The answer word is a separate parameter in front of the pack, but it is formatted last. That
    // restores the facade's own order, because in each method that uses this helper the answer
    // address is the final parameter.
    std::string line = formatArgs(args..., answer);
    // With the switch off the word is only journaled as a value and never followed, so a test may
    // pass any number. With it on, the word has to be the address of an int32_t that can be read
    // and written.
    if (switchOn("answer")) {
        auto* target = reinterpret_cast<int32_t*>(answer);
        // The old value is taken before the mark overwrites it, so a shared target shows the order
        // of delivery. If it starts at 0 and is passed first to menu_recorder_a and then to
        // menu_recorder_b, the first journals saw=0 and stores 1, and the second journals saw=1
        // and stores 2.
        line += ",saw=" + std::to_string(*target);
        *target = mark();
    }
    // One line is written per delivery, after the target has been updated, so the saw part belongs
    // to the same entry as the arguments.
    journal(method, line);
    return S_OK;
}

// Makes one call on the runtime from this library's code.
template <class I, class... P>
HRESULT callRuntime(HRESULT (STDMETHODCALLTYPE I::*method)(P...), const IID& iid, const char* name,
                    const std::vector<Arg>& args)
{
    // These early returns come before the "calling" line, so a call that could not be started
    // leaves no trace in the journal and shows only in its result.
    if (!test_plugin::g_runtime) return E_NOINTERFACE;
    // The count must match before the expansion below, which reads args[K] without a bounds check.
    // SetVolumePos has two parameters, so a vector of one or three values ends here with
    // E_INVALIDARG.
    if (args.size() != sizeof...(P)) return E_INVALIDARG;
    // The smart pointer gives the facade reference back on each way out of the function, including
    // an exception from the call.
    CComPtr<I> facade;
    // A success code with a null pointer is treated like a refusal, since the call below
    // dereferences the pointer.
    if (FAILED(test_plugin::g_runtime->QueryInterface(iid, reinterpret_cast<void**>(&facade))) || !facade) return E_NOINTERFACE;
    // Deliveries journaled between this line and "returned" on the same thread took place inside
    // the runtime's method.
    journal("calling", name);
    // The index sequence pairs each parameter type with its position: AddBnrMenu(uint32_t, bool,
    // bool) reads args[0] as uint32_t, then args[1] and args[2] as bool. std::get does not
    // convert, so an int32_t supplied for a uint32_t parameter throws std::bad_variant_access,
    // after "calling" was journaled and without a "returned" line.
    HRESULT result = [&]<size_t... K>(std::index_sequence<K...>) {
        // The raw pointer is used because ->* needs a plain pointer on its left. The methods are
        // virtual, so calling through the member pointer still reaches the runtime object's own
        // implementation.
        return (facade.p->*method)(std::get<std::remove_cvref_t<P>>(args[K])...);
    }(std::index_sequence_for<P...>{});
    // Reached only when the method returns normally; an exception goes on to the caller. The line
    // does not mean success, because a failing HRESULT is journaled the same way and is seen only
    // in the result.
    journal("returned", name);
    return result;
}

// Gives facade methods with different parameter lists one common signature, so that they can sit
// in one table and be chosen by name at run time. The typed unpacking is hidden in callRuntime
// behind the function pointer.
struct CallEntry {
    const char* name;
    HRESULT (*call)(const std::vector<Arg>& args);
};

// One spelling of the method supplies the lookup name, the member pointer and the journaled name,
// so these cannot drift apart. The interface name likewise supplies both the type and its IID. The
// lambda captures nothing, which is what lets it convert to the plain function pointer in
// CallEntry. The parameter types are deduced from the member pointer, so a row needs no change
// when a signature does, provided Arg can hold the new types.
#define MENU_RECORDER_CALL(Iface, Method)                                                       \
    CallEntry                                                                                   \
    {                                                                                           \
        #Method, [](const std::vector<Arg>& args) {                                             \
            return callRuntime<Iface>(&Iface::Method, IID_##Iface, #Method, args);               \
        }                                                                                       \
    }

// The key is the method name alone, without its interface, so names have to stay unique across the
// interfaces listed here; with a duplicate, findCall would return the first row. A method without
// a row can still be received by MenuRecorder but cannot be called by name.
const CallEntry kCalls[] = {
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationWindowManagerLoaded),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationWindowManagerUnloaded),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationAdded),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationUpdated),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationRemoved),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationSelected),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationWindowActive),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, isContentDroppable),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onContentDropped),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationClosed),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationCloseRequested),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onPopoutWindowClosed),
    MENU_RECORDER_CALL(IOrvaneIntegratedConversationWindowEvents, onConversationPaneAdded),
    MENU_RECORDER_CALL(IOrvaneAddContactWindow, addContact),
    MENU_RECORDER_CALL(IOrvaneShowSimpleBrowserWindow, showSimpleBrowserWindow),
    MENU_RECORDER_CALL(IOrvaneAddCustomPresenceWindow, addCustomPresence),
    MENU_RECORDER_CALL(IOrvaneErrorList, markAllErrorsAsRead),
    MENU_RECORDER_CALL(IOrvaneLogin, RenewSSOSession),
    MENU_RECORDER_CALL(IOrvaneResetEvent, onOrvaneReset),
    MENU_RECORDER_CALL(IOrvaneGroupChatDialog, showGroupChatDialog),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onMultilineEnabled),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onMultilineDisabled),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onPreferredLineUpdated),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onMultilineAvailable),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onMultilineUnavailable),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onMultilineDisconnected),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onSinglelineEnabled),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onSinglelineDisabled),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onSinglelineAvailable),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onSinglelineUnavailable),
    MENU_RECORDER_CALL(IOrvaneMultilineEvents, onSinglelineDisconnected),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, CreateMenu),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, DestroyMenu),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, AddBnrMenu),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, AddMenuFooter),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, AddMenuFooterVideo),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, ShowMenu),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, HideMenu),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, AddMenuItem),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, RemoveMenuItem),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, UpdateParentPosition),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, UpdateMenuItem),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, SetMenuItemChecked),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, ShowMenuItem),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, HideMenuItem),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, SendMenuKeyboardEvent),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, SetVolumePos),
    MENU_RECORDER_CALL(IOrvaneCustomMenu, EnableVolume),
    MENU_RECORDER_CALL(IOrvaneCustomMenuEvents, onMenuItemPressed),
    MENU_RECORDER_CALL(IOrvaneCustomMenuEvents, onBnrMenuItemPressed),
    MENU_RECORDER_CALL(IOrvaneCustomMenuEvents, onFooterItemPressed),
    MENU_RECORDER_CALL(IOrvaneCustomMenuEvents, onOutsideMenuClicked),
    MENU_RECORDER_CALL(IOrvaneCustomMenuEvents, onVolumeBarClicked),
    MENU_RECORDER_CALL(IOrvaneOwnerDrawMenuEvents, OnMeasureItem),
    MENU_RECORDER_CALL(IOrvaneOwnerDrawMenuEvents, OnDrawItem),
    MENU_RECORDER_CALL(IOrvaneOwnerDrawMenuEvents, OnMenuChar),
    MENU_RECORDER_CALL(IOrvaneDragAndDropEvents, isDroppable),
    MENU_RECORDER_CALL(IOrvaneDragAndDropEvents, onDropped),
};

// The receiving half of the plug-in. The runtime obtains a facade through QueryInterface and calls
// it, and the method journals its arguments through received or answered. Each facade is a
// separate base with its own address inside the object, while one QueryInterface and one reference
// count serve them together. A new facade needs its base here, its overrides, an offer in facade()
// and rows in kCalls.
class MenuRecorder final : public test_plugin::PluginBase,
                           public IOrvaneIntegratedConversationWindowEvents,
                           public IOrvaneAddContactWindow,
                           public IOrvaneShowSimpleBrowserWindow,
                           public IOrvaneAddCustomPresenceWindow,
                           public IOrvaneErrorList,
                           public IOrvaneLogin,
                           public IOrvaneResetEvent,
                           public IOrvaneGroupChatDialog,
                           public IOrvaneMultilineEvents,
                           public IOrvaneCustomMenu,
                           public IOrvaneCustomMenuEvents,
                           public IOrvaneOwnerDrawMenuEvents,
                           public IOrvaneDragAndDropEvents {
public:
    // IUnknown, for every interface of the object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // A null ppv is refused before the first write. After that *ppv stays null until a pointer
        // is found, so a failing query leaves null behind, as COM requires.
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // These two are answered before the "refuse" switch is read, so a refusing recorder can
        // still be used as a plug-in and only its facades disappear. IUnknown is answered through
        // the IOrvanePlugin base whichever facade was asked, which keeps one identity address for
        // the object; a direct cast to IUnknown would be ambiguous with this many bases.
        if (riid == IID_IUnknown || riid == IID_IOrvanePlugin) *ppv = static_cast<IOrvanePlugin*>(this);
        else if (!switchOn("refuse")) *ppv = facade(riid);
        // Covers both an IID that facade() does not know and a facade withheld by "refuse"; the
        // caller cannot tell them apart.
        if (!*ppv) return E_NOINTERFACE;
        // The reference belongs to the caller and is taken only once there is a pointer to hand
        // out.
        AddRef();
        return S_OK;
    }
    TEST_PLUGIN_REFCOUNT();


    // IOrvaneIntegratedConversationWindowEvents
    HRESULT STDMETHODCALLTYPE onConversationWindowManagerLoaded(uint32_t id, intptr_t value) override
    {
        return received("onConversationWindowManagerLoaded", id, value);
    }
    HRESULT STDMETHODCALLTYPE onConversationWindowManagerUnloaded(uint32_t id) override
    {
        return received("onConversationWindowManagerUnloaded", id);
    }
    HRESULT STDMETHODCALLTYPE onConversationAdded(uint32_t id, intptr_t value) override
    {
        return received("onConversationAdded", id, value);
    }
    HRESULT STDMETHODCALLTYPE onConversationUpdated(uint32_t id, intptr_t value, const wchar_t* text1,
                                                    const wchar_t* text2) override
    {
        return received("onConversationUpdated", id, value, text1, text2);
    }
    HRESULT STDMETHODCALLTYPE onConversationRemoved(uint32_t id, intptr_t value) override
    {
        return received("onConversationRemoved", id, value);
    }
    HRESULT STDMETHODCALLTYPE onConversationSelected(uint32_t id, intptr_t value1, intptr_t value2,
                                                     bool selected) override
    {
        return received("onConversationSelected", id, value1, value2, selected);
    }
    HRESULT STDMETHODCALLTYPE onConversationWindowActive(uint32_t id, intptr_t value, bool active) override
    {
        return received("onConversationWindowActive", id, value, active);
    }
    HRESULT STDMETHODCALLTYPE isContentDroppable(uint32_t paneId, uint32_t id, intptr_t value1, intptr_t value2,
                                                 intptr_t value3) override
    {
        // value3 is the answer address. It goes first because the parameter pack has to come last,
        // and answered puts it back at the end of the line.
        return answered("isContentDroppable", value3, paneId, id, value1, value2);
    }
    HRESULT STDMETHODCALLTYPE onContentDropped(uint32_t paneId, uint32_t id, intptr_t value1, intptr_t value2) override
    {
        return received("onContentDropped", paneId, id, value1, value2);
    }
    HRESULT STDMETHODCALLTYPE onConversationClosed(uint32_t id, intptr_t value1, intptr_t value2,
                                                   intptr_t value3) override
    {
        // value3 is the last word here too, but it goes through received, so it is journaled and
        // never written to, even with "answer" on. The same holds for
        // onConversationCloseRequested.
        return received("onConversationClosed", id, value1, value2, value3);
    }
    HRESULT STDMETHODCALLTYPE onConversationCloseRequested(uint32_t paneId, uint32_t id, intptr_t value1,
                                                           intptr_t value2, intptr_t value3) override
    {
        return received("onConversationCloseRequested", paneId, id, value1, value2, value3);
    }
    HRESULT STDMETHODCALLTYPE onPopoutWindowClosed(uint32_t popoutWindowId, uint32_t id, intptr_t value) override
    {
        return received("onPopoutWindowClosed", popoutWindowId, id, value);
    }
    HRESULT STDMETHODCALLTYPE onConversationPaneAdded(uint32_t paneId, uint32_t id, intptr_t value1, intptr_t value2,
                                                      intptr_t value3, intptr_t value4) override
    {
        return received("onConversationPaneAdded", paneId, id, value1, value2, value3, value4);
    }

    // The single-method window interfaces
    HRESULT STDMETHODCALLTYPE addContact(const wchar_t* text) override { return received("addContact", text); }
    HRESULT STDMETHODCALLTYPE showSimpleBrowserWindow(std::shared_ptr<void> data) override
    {
        // data is passed on by reference and the recorder stores no copy, so its share in the
        // object ends with this call.
        return received("showSimpleBrowserWindow", data);
    }
    // With no parameters the pack is empty, and the event name alone identifies the delivery.
    HRESULT STDMETHODCALLTYPE addCustomPresence() override { return received("addCustomPresence"); }
    HRESULT STDMETHODCALLTYPE markAllErrorsAsRead() override { return received("markAllErrorsAsRead"); }
    HRESULT STDMETHODCALLTYPE RenewSSOSession() override { return received("RenewSSOSession"); }
    HRESULT STDMETHODCALLTYPE onOrvaneReset() override { return received("onOrvaneReset"); }
    HRESULT STDMETHODCALLTYPE showGroupChatDialog(std::shared_ptr<void> data, bool flag) override
    {
        return received("showGroupChatDialog", data, flag);
    }

    // IOrvaneMultilineEvents
    HRESULT STDMETHODCALLTYPE onMultilineEnabled() override { return received("onMultilineEnabled"); }
    HRESULT STDMETHODCALLTYPE onMultilineDisabled() override { return received("onMultilineDisabled"); }
    HRESULT STDMETHODCALLTYPE onPreferredLineUpdated() override { return received("onPreferredLineUpdated"); }
    HRESULT STDMETHODCALLTYPE onMultilineAvailable() override { return received("onMultilineAvailable"); }
    HRESULT STDMETHODCALLTYPE onMultilineUnavailable() override { return received("onMultilineUnavailable"); }
    HRESULT STDMETHODCALLTYPE onMultilineDisconnected() override { return received("onMultilineDisconnected"); }
    HRESULT STDMETHODCALLTYPE onSinglelineEnabled() override { return received("onSinglelineEnabled"); }
    HRESULT STDMETHODCALLTYPE onSinglelineDisabled() override { return received("onSinglelineDisabled"); }
    HRESULT STDMETHODCALLTYPE onSinglelineAvailable() override { return received("onSinglelineAvailable"); }
    HRESULT STDMETHODCALLTYPE onSinglelineUnavailable() override { return received("onSinglelineUnavailable"); }
    HRESULT STDMETHODCALLTYPE onSinglelineDisconnected() override { return received("onSinglelineDisconnected"); }

    // IOrvaneCustomMenu
    HRESULT STDMETHODCALLTYPE CreateMenu(uint32_t menuId, intptr_t value, CustomMenuRect position) override
    {
        // The rectangle is passed by value as a single argument. formatArgs therefore has to
        // accept a CustomMenuRect, and Arg needs it as an alternative, or the CreateMenu and
        // UpdateParentPosition rows of kCalls would not compile.
        return received("CreateMenu", menuId, value, position);
    }
    HRESULT STDMETHODCALLTYPE DestroyMenu(uint32_t menuId) override { return received("DestroyMenu", menuId); }
    HRESULT STDMETHODCALLTYPE AddBnrMenu(uint32_t menuId, bool flag1, bool flag2) override
    {
        return received("AddBnrMenu", menuId, flag1, flag2);
    }
    HRESULT STDMETHODCALLTYPE AddMenuFooter(uint32_t menuId, const wchar_t* text, intptr_t value) override
    {
        return received("AddMenuFooter", menuId, text, value);
    }
    HRESULT STDMETHODCALLTYPE AddMenuFooterVideo(uint32_t menuId, const wchar_t* text, intptr_t value) override
    {
        return received("AddMenuFooterVideo", menuId, text, value);
    }
    HRESULT STDMETHODCALLTYPE ShowMenu(uint32_t menuId) override { return received("ShowMenu", menuId); }
    HRESULT STDMETHODCALLTYPE HideMenu(uint32_t menuId) override { return received("HideMenu", menuId); }
    HRESULT STDMETHODCALLTYPE AddMenuItem(uint32_t menuId, uint32_t itemId, const wchar_t* text, intptr_t value1,
                                          intptr_t value2, intptr_t value3, bool flag) override
    {
        return received("AddMenuItem", menuId, itemId, text, value1, value2, value3, flag);
    }
    HRESULT STDMETHODCALLTYPE RemoveMenuItem(uint32_t menuId, uint32_t itemId) override
    {
        return received("RemoveMenuItem", menuId, itemId);
    }
    HRESULT STDMETHODCALLTYPE UpdateParentPosition(uint32_t menuId, CustomMenuRect position) override
    {
        return received("UpdateParentPosition", menuId, position);
    }
    HRESULT STDMETHODCALLTYPE UpdateMenuItem(uint32_t menuId, uint32_t itemId, const wchar_t* text, intptr_t value1,
                                             intptr_t value2, intptr_t value3, bool flag) override
    {
        return received("UpdateMenuItem", menuId, itemId, text, value1, value2, value3, flag);
    }
    HRESULT STDMETHODCALLTYPE SetMenuItemChecked(uint32_t menuId, uint32_t itemId, bool checked) override
    {
        return received("SetMenuItemChecked", menuId, itemId, checked);
    }
    HRESULT STDMETHODCALLTYPE ShowMenuItem(uint32_t menuId, uint32_t itemId) override
    {
        return received("ShowMenuItem", menuId, itemId);
    }
    HRESULT STDMETHODCALLTYPE HideMenuItem(uint32_t menuId, uint32_t itemId) override
    {
        return received("HideMenuItem", menuId, itemId);
    }
    HRESULT STDMETHODCALLTYPE SendMenuKeyboardEvent(uint32_t menuId, intptr_t value1, intptr_t value2,
                                                    intptr_t value3) override
    {
        return received("SendMenuKeyboardEvent", menuId, value1, value2, value3);
    }
    HRESULT STDMETHODCALLTYPE SetVolumePos(uint32_t menuId, int32_t position) override
    {
        // position is signed, unlike the uint32_t menuId. A test that calls this by name has to
        // put an int32_t into the second Arg, since a uint32_t 50 would not be converted.
        return received("SetVolumePos", menuId, position);
    }
    HRESULT STDMETHODCALLTYPE EnableVolume(uint32_t menuId, bool enable) override
    {
        return received("EnableVolume", menuId, enable);
    }

    // IOrvaneCustomMenuEvents
    HRESULT STDMETHODCALLTYPE onMenuItemPressed(uint32_t menuId, intptr_t value) override
    {
        // The press is journaled before the optional hide, so the journal reads onMenuItemPressed,
        // "calling" HideMenu, "returned" HideMenu when the hide goes through.
        received("onMenuItemPressed", menuId, value);
        // With the switch on, the recorder calls back into the runtime before this delivery has
        // returned, which exercises re-entry from a menu event.
        if (switchOn("hideOnPress") && test_plugin::g_runtime) {
            // The search runs on the first such press and its result is reused. The pointer stays
            // valid because kCalls is a constant array. It is used without a null check, which
            // relies on the HideMenu row staying in the table.
            static const CallEntry* hide = findCall("HideMenu");
            // The braces build a vector holding one Arg, not a vector of menuId elements. menuId
            // is already a uint32_t, the exact type that the unpacking demands. The result is
            // dropped, so a failed hide does not change the S_OK below.
            hide->call({menuId});
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onBnrMenuItemPressed(uint32_t menuId, bool flag) override
    {
        return received("onBnrMenuItemPressed", menuId, flag);
    }
    HRESULT STDMETHODCALLTYPE onFooterItemPressed(uint32_t menuId, intptr_t value) override
    {
        return received("onFooterItemPressed", menuId, value);
    }
    HRESULT STDMETHODCALLTYPE onOutsideMenuClicked(uint32_t menuId) override
    {
        return received("onOutsideMenuClicked", menuId);
    }
    HRESULT STDMETHODCALLTYPE onVolumeBarClicked(uint32_t menuId, intptr_t value) override
    {
        return received("onVolumeBarClicked", menuId, value);
    }

    // IOrvaneOwnerDrawMenuEvents
    HRESULT STDMETHODCALLTYPE OnMeasureItem(intptr_t value1, intptr_t value2) override
    {
        // value2 is the address to answer through and value1 is only journaled; OnDrawItem and
        // isDroppable divide their words the same way.
        return answered("OnMeasureItem", value2, value1);
    }
    HRESULT STDMETHODCALLTYPE OnDrawItem(intptr_t value1, intptr_t value2) override
    {
        return answered("OnDrawItem", value2, value1);
    }
    HRESULT STDMETHODCALLTYPE OnMenuChar(intptr_t value1, intptr_t value2, intptr_t value3, intptr_t value4) override
    {
        // Only the fourth word is treated as an address; the first three are journaled as plain
        // words.
        return answered("OnMenuChar", value4, value1, value2, value3);
    }

    // IOrvaneDragAndDropEvents
    HRESULT STDMETHODCALLTYPE isDroppable(intptr_t value1, intptr_t value2) override
    {
        return answered("isDroppable", value2, value1);
    }
    // The only parameter is also the answer address, so the pack is empty and the line starts with
    // that word.
    HRESULT STDMETHODCALLTYPE onDropped(intptr_t value) override { return answered("onDropped", value); }

    // Static, so that MenuRecorderCall can use it without a recorder object. The match is exact
    // and case-sensitive: "HideMenu" is found, "hideMenu" is not. name must be a terminated
    // string, because strcmp reads it unchecked.
    static const CallEntry* findCall(const char* name)
    {
        for (const CallEntry& entry : kCalls)
            if (std::strcmp(entry.name, name) == 0) return &entry;
        // Null means the name has no row; MenuRecorderCall turns that into E_NOINTERFACE.
        return nullptr;
    }

private:
    // Private, so outside code can neither delete a recorder nor place one on the stack, and its
    // lifetime is left to the reference count.
    ~MenuRecorder() = default;

    // The pointer to the facade base whose IID is `riid`, or null.
    void* facade(REFIID riid)
    {
        // The result is a void*, which no longer carries a type, so the address must already be
        // that of the right base when it is stored. Returning plain this would give the caller the
        // wrong method table for most facades.
        void* out = nullptr;
        // Each offer compares one IID and stores the pointer it was given; once one has matched,
        // later offers change nothing.
        auto offer = [&](const IID& iid, auto* base) {
            if (!out && riid == iid) out = base;
        };
        // The IID and the cast in an offer must name the same interface. The compiler does not
        // check this, and a mismatch would send calls to another interface's methods.
        offer(IID_IOrvaneIntegratedConversationWindowEvents,
              static_cast<IOrvaneIntegratedConversationWindowEvents*>(this));
        offer(IID_IOrvaneAddContactWindow, static_cast<IOrvaneAddContactWindow*>(this));
        offer(IID_IOrvaneShowSimpleBrowserWindow, static_cast<IOrvaneShowSimpleBrowserWindow*>(this));
        offer(IID_IOrvaneAddCustomPresenceWindow, static_cast<IOrvaneAddCustomPresenceWindow*>(this));
        offer(IID_IOrvaneErrorList, static_cast<IOrvaneErrorList*>(this));
        offer(IID_IOrvaneLogin, static_cast<IOrvaneLogin*>(this));
        offer(IID_IOrvaneResetEvent, static_cast<IOrvaneResetEvent*>(this));
        offer(IID_IOrvaneGroupChatDialog, static_cast<IOrvaneGroupChatDialog*>(this));
        offer(IID_IOrvaneMultilineEvents, static_cast<IOrvaneMultilineEvents*>(this));
        offer(IID_IOrvaneCustomMenu, static_cast<IOrvaneCustomMenu*>(this));
        offer(IID_IOrvaneCustomMenuEvents, static_cast<IOrvaneCustomMenuEvents*>(this));
        offer(IID_IOrvaneOwnerDrawMenuEvents, static_cast<IOrvaneOwnerDrawMenuEvents*>(this));
        offer(IID_IOrvaneDragAndDropEvents, static_cast<IOrvaneDragAndDropEvents*>(this));
        // Still null when no IID matched, which QueryInterface reports as E_NOINTERFACE. No
        // reference is added here; the caller does that.
        return out;
    }

};

// Ties the class ID to the function that creates a MenuRecorder. A further class in this library
// would need its own ID and a row here.
const ombrix_sdk::ClassEntry kClasses[] = {{CLSID_MenuRecorder, &ombrix_sdk::createObject<MenuRecorder>}};

}  // namespace

// The standard COM entry point, found by its exported name, through which the host asks the
// library for the factory of a class.
OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

// The calling half, resolved by name in the chosen library so that the call starts from that
// plug-in's code and uses its runtime pointer. Exceptions are not caught here and reach the test.
// The vector and its Arg values cross the library boundary by reference, so both sides must be
// built with the same definitions.
OMBRIX_PLUGIN_EXPORT HRESULT MenuRecorderCall(const char* method, const std::vector<Arg>& args)
{
    const CallEntry* entry = MenuRecorder::findCall(method);
    // E_NOINTERFACE can mean an unknown name, no runtime pointer or a facade the runtime did not
    // supply. In those cases nothing is journaled, whereas a method that itself returned this code
    // leaves its "calling" and "returned" lines.
    return entry ? entry->call(args) : E_NOINTERFACE;
}
