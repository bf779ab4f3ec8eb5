// IOrvaneShellMenu: items of the shell menus, added singly or as a list,
// changed and removed.
//
// Shell menus belong to plug-ins: a menu's ID carries its owner's plug-in ID
// in its top byte. The runtime object answers this interface and hands each
// call at once to the plug-in that owns the menu named by `menuId`, with
// `menuId` reduced to its low 24 bits; a `menuId` of -1 queues the call for
// every plug-in that implements IOrvaneShellMenu (the caller included), and
// the caller's call returns before any of them sees it. A command ID below
// 0x1000000 gets the caller's plug-in ID in its top byte on the way, so that
// the menu's owner can report the command back to the plug-in that added it
// (IOrvaneShellMenuEvents::onShellMenuCommandExecuted). The UI rules may change
// or drop addUpdateMenuItem and addUpdateMenuItems calls. Every method returns
// S_OK, whatever became of the call. Call only on the UI thread: any other
// thread gets a std::runtime_error.
//
// A queued call carries copies of its texts; a directed call passes the
// caller's pointers, valid only while the receiver's call runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "com/com.h"

constexpr IID IID_IOrvaneShellMenu = makeGuid("{8488C14F-3F34-4A35-B9FF-B52D0715DFBC}");

// One record of an addUpdateMenuItems list. The host reads and writes only
// `commandId`; what else a record holds is agreed between the plug-ins, whose
// record types start with this one (derive from it).
struct ShellMenuItemRecord {
    uint32_t commandId = 0;
};

// The item list of addUpdateMenuItems. It is never copied: the caller, the
// menu's owner, a queued call and every implementer that call reaches hold
// the same list through shared pointers, so it lives until the last of them
// lets go, which for a queued call is after the caller's call has returned.
//
// What a plug-in author must keep:
//   - The records must live as long as the list: free them together with it
//     (in the shared pointer's deleter), never when your own call returns.
//   - The host qualifies the command ID of every record in place, before the
//     call is delivered: when addUpdateMenuItems returns, your records hold
//     the qualified IDs, whether the call reached its target or not (not when
//     a UI rule dropped it). A null entry is skipped; an empty pointer counts
//     as an empty list.
//   - Every receiver sees the same records, with whatever an earlier receiver
//     changed in them. Touch the list and its records only on the UI thread.
typedef std::vector<ShellMenuItemRecord*> ShellMenuItemList;

struct IOrvaneShellMenu : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE addUpdateMenuItem(uint32_t menuId, const wchar_t* menuName, uint32_t commandId,
                                                        const wchar_t* commandType, const wchar_t* itemText,
                                                        bool isChecked, bool isEnabled, const wchar_t* menuSubType,
                                                        const wchar_t* preferredGroupPosition,
                                                        int32_t preferredItemPosition) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE addUpdateMenuItems(uint32_t menuId, const wchar_t* menuName,
                                                         const wchar_t* commandType, const wchar_t* itemText,
                                                         bool isChecked, bool isEnabled,
                                                         std::shared_ptr<ShellMenuItemList> items,
                                                         const wchar_t* menuSubType,
                                                         const wchar_t* preferredGroupPosition,
                                                         int32_t preferredItemPosition) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE updateMenuItem(uint32_t menuId, uint32_t commandId, const wchar_t* text,
                                                     bool flag1, bool flag2) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE updateMenuItemText(uint32_t menuId, uint32_t commandId,
                                                         const wchar_t* text) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE updateMenuItemState(uint32_t menuId, uint32_t commandId, bool flag1,
                                                          bool flag2) = 0;                            // 7
    virtual HRESULT STDMETHODCALLTYPE removeMenuItem(uint32_t menuId, uint32_t commandId) = 0;  // 8

protected:
    ~IOrvaneShellMenu() = default;
};
