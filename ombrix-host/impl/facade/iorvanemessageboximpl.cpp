#include "impl/facade/iorvanemessageboximpl.h"

namespace N = IOrvaneMessageBoxNamespace;

// Each implementer's copy of the descriptor is made just before its call; the
// method's own copy is freed when it returns or a copy throws.
HRESULT IOrvaneMessageBoxImpl::showUserMessage(uint32_t messageBoxId, intptr_t value, UserMessageDescriptor descriptor,
                                               intptr_t value2, intptr_t value3, intptr_t value4)
{
    OMBRIX_FACADE_CALL(N::showUserMessageSpec, messageBoxId, value, descriptor, value2, value3, value4);
}

HRESULT IOrvaneMessageBoxImpl::closeAsynchronousUserMessage(uint32_t messageBoxId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::closeAsynchronousUserMessageSpec, messageBoxId, value);
}
