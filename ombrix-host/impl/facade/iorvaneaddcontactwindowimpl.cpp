/*
 * Forwards the one request, text included, to the facade engine through its table entry.
 */
#include "impl/facade/iorvaneaddcontactwindowimpl.h"

namespace N = IOrvaneAddContactWindowNamespace;

HRESULT IOrvaneAddContactWindowImpl::addContact(const wchar_t* text)
{
    OMBRIX_FACADE_CALL(N::addContactSpec, text);
}
