/*
 * Forwards the argument-free request to the engine, which queues it for later delivery.
 */
#include "impl/facade/iorvaneerrorlistimpl.h"

namespace N = IOrvaneErrorListNamespace;

HRESULT IOrvaneErrorListImpl::markAllErrorsAsRead()
{
    OMBRIX_FACADE_CALL(N::markAllErrorsAsReadSpec);
}
