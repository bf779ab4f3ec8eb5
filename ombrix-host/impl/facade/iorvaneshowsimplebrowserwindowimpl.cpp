/*
 * Passes one type-erased object to every implementer, which must know its real type.
 */
#include "impl/facade/iorvaneshowsimplebrowserwindowimpl.h"

namespace N = IOrvaneShowSimpleBrowserWindowNamespace;

HRESULT IOrvaneShowSimpleBrowserWindowImpl::showSimpleBrowserWindow(std::shared_ptr<void> data)
{
    OMBRIX_FACADE_CALL(N::showSimpleBrowserWindowSpec, data);
}
