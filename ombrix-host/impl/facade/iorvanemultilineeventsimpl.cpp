/*
 * Turns each multiline and single-line notice into one engine call with that method's spec from
 * the header's table. The notices carry no arguments, so the spec alone tells them apart, and a
 * body that named a neighbour's spec would give no other sign of the mix-up.
 */
#include "impl/facade/iorvanemultilineeventsimpl.h"

namespace N = IOrvaneMultilineEventsNamespace;

// The notice is queued, so the returned HRESULT cannot carry what an implementer answers when it
// is called later.
HRESULT IOrvaneMultilineEventsImpl::onMultilineEnabled()
{
    OMBRIX_FACADE_CALL(N::onMultilineEnabledSpec);
}

HRESULT IOrvaneMultilineEventsImpl::onMultilineDisabled()
{
    OMBRIX_FACADE_CALL(N::onMultilineDisabledSpec);
}

HRESULT IOrvaneMultilineEventsImpl::onPreferredLineUpdated()
{
    OMBRIX_FACADE_CALL(N::onPreferredLineUpdatedSpec);
}

HRESULT IOrvaneMultilineEventsImpl::onMultilineAvailable()
{
    OMBRIX_FACADE_CALL(N::onMultilineAvailableSpec);
}

HRESULT IOrvaneMultilineEventsImpl::onMultilineUnavailable()
{
    OMBRIX_FACADE_CALL(N::onMultilineUnavailableSpec);
}

HRESULT IOrvaneMultilineEventsImpl::onMultilineDisconnected()
{
    OMBRIX_FACADE_CALL(N::onMultilineDisconnectedSpec);
}

// Independent of onMultilineDisabled: neither method sends the other's notice, so a caller that
// means both must make both calls.
HRESULT IOrvaneMultilineEventsImpl::onSinglelineEnabled()
{
    OMBRIX_FACADE_CALL(N::onSinglelineEnabledSpec);
}

HRESULT IOrvaneMultilineEventsImpl::onSinglelineDisabled()
{
    OMBRIX_FACADE_CALL(N::onSinglelineDisabledSpec);
}

HRESULT IOrvaneMultilineEventsImpl::onSinglelineAvailable()
{
    OMBRIX_FACADE_CALL(N::onSinglelineAvailableSpec);
}

HRESULT IOrvaneMultilineEventsImpl::onSinglelineUnavailable()
{
    OMBRIX_FACADE_CALL(N::onSinglelineUnavailableSpec);
}

HRESULT IOrvaneMultilineEventsImpl::onSinglelineDisconnected()
{
    OMBRIX_FACADE_CALL(N::onSinglelineDisconnectedSpec);
}
