/*
 * Hands a closed box's ID and value to the engine, which routes by the ID.
 */
#include "impl/facade/iorvanemessageboxeventsimpl.h"

namespace N = IOrvaneMessageBoxEventsNamespace;

HRESULT IOrvaneMessageBoxEventsImpl::onMessageBoxClosed(uint32_t messageBoxId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onMessageBoxClosedSpec, messageBoxId, value);
}
