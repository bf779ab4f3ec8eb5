/*
 * Hands the four status bar calls to the facade engine, each with the Spec that describes it in
 * the header's table. The arguments keep their declared order, because the routing index 0 and the
 * rule keys pick them by position: buttonMetadata is argument 2 of registerStatusBarPane.
 */
#include "impl/facade/iorvanestatusbarimpl.h"

namespace N = IOrvaneStatusbarNamespace;

HRESULT IOrvaneStatusbarImpl::registerStatusBarPane(uint32_t statusBarId, uint32_t paneId,
                                                    const wchar_t* buttonMetadata, bool isMasterPane, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::registerStatusBarPaneSpec, statusBarId, paneId, buttonMetadata, isMasterPane, value);
}

HRESULT IOrvaneStatusbarImpl::removeStatusBarPane(uint32_t statusBarId, uint32_t paneId)
{
    OMBRIX_FACADE_CALL(N::removeStatusBarPaneSpec, statusBarId, paneId);
}

HRESULT IOrvaneStatusbarImpl::showStatusBarProgress(uint32_t statusBarId, uint32_t paneId, intptr_t value,
                                                    const wchar_t* text, bool flag)
{
    OMBRIX_FACADE_CALL(N::showStatusBarProgressSpec, statusBarId, paneId, value, text, flag);
}

HRESULT IOrvaneStatusbarImpl::hideStatusBarProgress(uint32_t statusBarId, uint32_t paneId)
{
    OMBRIX_FACADE_CALL(N::hideStatusBarProgressSpec, statusBarId, paneId);
}
