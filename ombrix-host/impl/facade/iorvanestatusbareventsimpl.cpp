/*
 * Forwards status bar reports, with delivery set by each method's spec.
 */
#include "impl/facade/iorvanestatusbareventsimpl.h"

namespace N = IOrvaneStatusbarEventsNamespace;

HRESULT IOrvaneStatusbarEventsImpl::onStatusbarLoaded(uint32_t statusBarId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onStatusbarLoadedSpec, statusBarId, value);
}

HRESULT IOrvaneStatusbarEventsImpl::onStatusbarUnloaded(uint32_t statusBarId)
{
    OMBRIX_FACADE_CALL(N::onStatusbarUnloadedSpec, statusBarId);
}

// Routes on paneId, so the reporter must pass an ID that already names its owner.
HRESULT IOrvaneStatusbarEventsImpl::OnStatusBarPaneRegistered(uint32_t paneId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::OnStatusBarPaneRegisteredSpec, paneId, value);
}
