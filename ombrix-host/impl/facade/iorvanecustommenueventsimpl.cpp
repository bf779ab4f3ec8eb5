/*
 * Turns each menu report into one engine call that pairs the method's spec from the header's table
 * with the caller's arguments in declared order. Nothing is stored here. Each method takes menuId
 * first, which is why the table can route on position 0 throughout.
 */
#include "impl/facade/iorvanecustommenueventsimpl.h"

namespace N = IOrvaneCustomMenuEventsNamespace;

HRESULT IOrvaneCustomMenuEventsImpl::onMenuItemPressed(uint32_t menuId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onMenuItemPressedSpec, menuId, value);
}

HRESULT IOrvaneCustomMenuEventsImpl::onBnrMenuItemPressed(uint32_t menuId, bool flag)
{
    OMBRIX_FACADE_CALL(N::onBnrMenuItemPressedSpec, menuId, flag);
}

HRESULT IOrvaneCustomMenuEventsImpl::onFooterItemPressed(uint32_t menuId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onFooterItemPressedSpec, menuId, value);
}

HRESULT IOrvaneCustomMenuEventsImpl::onOutsideMenuClicked(uint32_t menuId)
{
    OMBRIX_FACADE_CALL(N::onOutsideMenuClickedSpec, menuId);
}

HRESULT IOrvaneCustomMenuEventsImpl::onVolumeBarClicked(uint32_t menuId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onVolumeBarClickedSpec, menuId, value);
}
