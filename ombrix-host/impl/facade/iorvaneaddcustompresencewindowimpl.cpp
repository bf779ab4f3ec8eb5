/*
 * Forwards the request, which carries no arguments, to the facade engine through its table entry.
 */
#include "impl/facade/iorvaneaddcustompresencewindowimpl.h"

namespace N = IOrvaneAddCustomPresenceWindowNamespace;

HRESULT IOrvaneAddCustomPresenceWindowImpl::addCustomPresence()
{
    OMBRIX_FACADE_CALL(N::addCustomPresenceSpec);
}
