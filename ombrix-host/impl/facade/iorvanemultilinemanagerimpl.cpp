/*
 * Queues the area handle as a plain number, which does not keep the area alive until delivery.
 */
#include "impl/facade/iorvanemultilinemanagerimpl.h"

namespace N = IOrvaneMultilineManagerNamespace;

HRESULT IOrvaneMultilineManagerImpl::SetMultilineHubAreaHandle(intptr_t hubAreaHandle)
{
    OMBRIX_FACADE_CALL(N::SetMultilineHubAreaHandleSpec, hubAreaHandle);
}
