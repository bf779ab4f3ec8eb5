/*
 * Passes both drag-and-drop calls to the engine as broadcasts, so the implementers have run by the
 * time either method returns.
 */
#include "impl/facade/iorvanedraganddropeventsimpl.h"

namespace N = IOrvaneDragAndDropEventsNamespace;

HRESULT IOrvaneDragAndDropEventsImpl::isDroppable(intptr_t value1, intptr_t value2)
{
    OMBRIX_FACADE_CALL(N::isDroppableSpec, value1, value2);
}

HRESULT IOrvaneDragAndDropEventsImpl::onDropped(intptr_t value)
{
    OMBRIX_FACADE_CALL(N::onDroppedSpec, value);
}
