/*
 * Passes each menu command to the facade engine, pairing the method's spec from the header's table
 * with the arguments in the order the interface declares them. The table refers to arguments by
 * position, and its 0 means menuId, the first argument of every method here. Nothing is stored or
 * checked in these bodies; how a command is delivered depends on its table line.
 */
#include "impl/facade/iorvanecustommenuimpl.h"

namespace N = IOrvaneCustomMenuNamespace;

HRESULT IOrvaneCustomMenuImpl::CreateMenu(uint32_t menuId, intptr_t value, CustomMenuRect position)
{
    OMBRIX_FACADE_CALL(N::CreateMenuSpec, menuId, value, position);
}

HRESULT IOrvaneCustomMenuImpl::DestroyMenu(uint32_t menuId)
{
    // The command is queued, so a return from here does not mean that the drawers have destroyed
    // the menu yet.
    OMBRIX_FACADE_CALL(N::DestroyMenuSpec, menuId);
}

HRESULT IOrvaneCustomMenuImpl::AddBnrMenu(uint32_t menuId, bool flag1, bool flag2)
{
    OMBRIX_FACADE_CALL(N::AddBnrMenuSpec, menuId, flag1, flag2);
}

HRESULT IOrvaneCustomMenuImpl::AddMenuFooter(uint32_t menuId, const wchar_t* text, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::AddMenuFooterSpec, menuId, text, value);
}

HRESULT IOrvaneCustomMenuImpl::AddMenuFooterVideo(uint32_t menuId, const wchar_t* text, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::AddMenuFooterVideoSpec, menuId, text, value);
}

HRESULT IOrvaneCustomMenuImpl::ShowMenu(uint32_t menuId)
{
    OMBRIX_FACADE_CALL(N::ShowMenuSpec, menuId);
}

HRESULT IOrvaneCustomMenuImpl::HideMenu(uint32_t menuId)
{
    OMBRIX_FACADE_CALL(N::HideMenuSpec, menuId);
}

HRESULT IOrvaneCustomMenuImpl::AddMenuItem(uint32_t menuId, uint32_t itemId, const wchar_t* text, intptr_t value1,
                                           intptr_t value2, intptr_t value3, bool flag)
{
    OMBRIX_FACADE_CALL(N::AddMenuItemSpec, menuId, itemId, text, value1, value2, value3, flag);
}

HRESULT IOrvaneCustomMenuImpl::RemoveMenuItem(uint32_t menuId, uint32_t itemId)
{
    // Unlike the queued commands around it, this one has called the drawers by the time it
    // returns.
    OMBRIX_FACADE_CALL(N::RemoveMenuItemSpec, menuId, itemId);
}

HRESULT IOrvaneCustomMenuImpl::UpdateParentPosition(uint32_t menuId, CustomMenuRect position)
{
    // The rectangle arrives by value, so the caller may change or drop its own as soon as the call
    // returns.
    OMBRIX_FACADE_CALL(N::UpdateParentPositionSpec, menuId, position);
}

HRESULT IOrvaneCustomMenuImpl::UpdateMenuItem(uint32_t menuId, uint32_t itemId, const wchar_t* text, intptr_t value1,
                                              intptr_t value2, intptr_t value3, bool flag)
{
    // Same argument list as AddMenuItem: menuId is at position 0, itemId at 1 and text at 2.
    OMBRIX_FACADE_CALL(N::UpdateMenuItemSpec, menuId, itemId, text, value1, value2, value3, flag);
}

HRESULT IOrvaneCustomMenuImpl::SetMenuItemChecked(uint32_t menuId, uint32_t itemId, bool checked)
{
    OMBRIX_FACADE_CALL(N::SetMenuItemCheckedSpec, menuId, itemId, checked);
}

HRESULT IOrvaneCustomMenuImpl::ShowMenuItem(uint32_t menuId, uint32_t itemId)
{
    OMBRIX_FACADE_CALL(N::ShowMenuItemSpec, menuId, itemId);
}

HRESULT IOrvaneCustomMenuImpl::HideMenuItem(uint32_t menuId, uint32_t itemId)
{
    OMBRIX_FACADE_CALL(N::HideMenuItemSpec, menuId, itemId);
}

HRESULT IOrvaneCustomMenuImpl::SendMenuKeyboardEvent(uint32_t menuId, intptr_t value1, intptr_t value2, intptr_t value3)
{
    OMBRIX_FACADE_CALL(N::SendMenuKeyboardEventSpec, menuId, value1, value2, value3);
}

HRESULT IOrvaneCustomMenuImpl::SetVolumePos(uint32_t menuId, int32_t position)
{
    OMBRIX_FACADE_CALL(N::SetVolumePosSpec, menuId, position);
}

HRESULT IOrvaneCustomMenuImpl::EnableVolume(uint32_t menuId, bool enable)
{
    OMBRIX_FACADE_CALL(N::EnableVolumeSpec, menuId, enable);
}
