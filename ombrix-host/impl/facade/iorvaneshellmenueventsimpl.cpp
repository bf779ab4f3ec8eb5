/*
 * Forwards shell menu reports, each with the spec that holds its delivery and its qualified
 * argument.
 */
#include "impl/facade/iorvaneshellmenueventsimpl.h"

namespace N = IOrvaneShellMenuEventsNamespace;

HRESULT IOrvaneShellMenuEventsImpl::onShellMenuLoaded(uint32_t menuId, intptr_t value, std::shared_ptr<void> data)
{
    OMBRIX_FACADE_CALL(N::onShellMenuLoadedSpec, menuId, value, data);
}

HRESULT IOrvaneShellMenuEventsImpl::onShellMenuOpened(uint32_t menuId, intptr_t value, std::shared_ptr<void> data)
{
    OMBRIX_FACADE_CALL(N::onShellMenuOpenedSpec, menuId, value, data);
}

HRESULT IOrvaneShellMenuEventsImpl::onShellMenuClosed(uint32_t menuId)
{
    OMBRIX_FACADE_CALL(N::onShellMenuClosedSpec, menuId);
}

HRESULT IOrvaneShellMenuEventsImpl::onShellMenuUnloaded(uint32_t menuId)
{
    OMBRIX_FACADE_CALL(N::onShellMenuUnloadedSpec, menuId);
}

// The two IDs play different parts: commandId at position 0 selects the plug-in, and menuId at
// position 1 is qualified. Swapping them in the macro call would still compile, but would route by
// menu.
HRESULT IOrvaneShellMenuEventsImpl::onShellMenuCommandExecuted(uint32_t commandId, uint32_t menuId,
                                                               std::shared_ptr<void> data, const wchar_t* text)
{
    OMBRIX_FACADE_CALL(N::onShellMenuCommandExecutedSpec, commandId, menuId, data, text);
}
