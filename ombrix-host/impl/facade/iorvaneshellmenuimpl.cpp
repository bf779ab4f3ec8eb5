/*
 * Forwards menu item calls to the menu's owner; the command ID each one qualifies later leads
 * onShellMenuCommandExecuted back to the plug-in that added the item.
 */
#include "impl/facade/iorvaneshellmenuimpl.h"

namespace N = IOrvaneShellMenuNamespace;

HRESULT IOrvaneShellMenuImpl::addUpdateMenuItem(uint32_t menuId, const wchar_t* menuName, uint32_t commandId,
                                                const wchar_t* commandType, const wchar_t* itemText, bool isChecked,
                                                bool isEnabled, const wchar_t* menuSubType,
                                                const wchar_t* preferredGroupPosition, int32_t preferredItemPosition)
{
    OMBRIX_FACADE_CALL(N::addUpdateMenuItemSpec, menuId, menuName, commandId, commandType, itemText, isChecked,
                       isEnabled, menuSubType, preferredGroupPosition, preferredItemPosition);
}

// The caller's records change during the call. From plug-in 5, a commandId of 0x12 becomes
// 0x05000012; passed again, it is no longer below 0x1000000 and stays as it is, so a reused list
// keeps the first caller's ID. A null list or null record is skipped. The list must stay seventh,
// since the spec reads it at position 6.
HRESULT IOrvaneShellMenuImpl::addUpdateMenuItems(uint32_t menuId, const wchar_t* menuName, const wchar_t* commandType,
                                                 const wchar_t* itemText, bool isChecked, bool isEnabled,
                                                 std::shared_ptr<ShellMenuItemList> items, const wchar_t* menuSubType,
                                                 const wchar_t* preferredGroupPosition, int32_t preferredItemPosition)
{
    OMBRIX_FACADE_CALL(N::addUpdateMenuItemsSpec, menuId, menuName, commandType, itemText, isChecked, isEnabled, items,
                       menuSubType, preferredGroupPosition, preferredItemPosition);
}

HRESULT IOrvaneShellMenuImpl::updateMenuItem(uint32_t menuId, uint32_t commandId, const wchar_t* text, bool flag1,
                                             bool flag2)
{
    OMBRIX_FACADE_CALL(N::updateMenuItemSpec, menuId, commandId, text, flag1, flag2);
}

// menuId only routes and is left unqualified: 0x03000004 goes to plug-in 3, whoever calls.
// commandId gets the caller's ID.
HRESULT IOrvaneShellMenuImpl::updateMenuItemText(uint32_t menuId, uint32_t commandId, const wchar_t* text)
{
    OMBRIX_FACADE_CALL(N::updateMenuItemTextSpec, menuId, commandId, text);
}

HRESULT IOrvaneShellMenuImpl::updateMenuItemState(uint32_t menuId, uint32_t commandId, bool flag1, bool flag2)
{
    OMBRIX_FACADE_CALL(N::updateMenuItemStateSpec, menuId, commandId, flag1, flag2);
}

HRESULT IOrvaneShellMenuImpl::removeMenuItem(uint32_t menuId, uint32_t commandId)
{
    OMBRIX_FACADE_CALL(N::removeMenuItemSpec, menuId, commandId);
}
