/*
 * Broadcasts the owner-draw menu calls with their arguments as plain words. Because nothing is
 * queued, an address carried in such a word need stay valid only until the call returns.
 */
#include "impl/facade/iorvaneownerdrawmenueventsimpl.h"

namespace N = IOrvaneOwnerDrawMenuEventsNamespace;

HRESULT IOrvaneOwnerDrawMenuEventsImpl::OnMeasureItem(intptr_t value1, intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::OnMeasureItemSpec, value1, value2);
}

HRESULT IOrvaneOwnerDrawMenuEventsImpl::OnDrawItem(intptr_t value1, intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::OnDrawItemSpec, value1, value2);
}

HRESULT IOrvaneOwnerDrawMenuEventsImpl::OnMenuChar(intptr_t value1, intptr_t value2, intptr_t value3, intptr_t value4)
{
    OMBRIX_FACADE_CALL(N::OnMenuCharSpec, value1, value2, value3, value4);
}
