/*
 * Queues the renewal request for every implementer through its row in the method table.
 */
#include "impl/facade/iorvaneloginimpl.h"

namespace N = IOrvaneLoginNamespace;

HRESULT IOrvaneLoginImpl::RenewSSOSession()
{
    OMBRIX_FACADE_CALL(N::RenewSSOSessionSpec);
}
