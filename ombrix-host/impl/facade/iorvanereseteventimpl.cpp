/*
 * Queues the reset notice for every implementer through its table row.
 */
#include "impl/facade/iorvanereseteventimpl.h"

namespace N = IOrvaneResetEventNamespace;

HRESULT IOrvaneResetEventImpl::onOrvaneReset()
{
    OMBRIX_FACADE_CALL(N::onOrvaneResetSpec);
}
