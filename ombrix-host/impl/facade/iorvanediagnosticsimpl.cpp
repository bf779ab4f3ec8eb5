/*
 * Sends each health and status bar change to the facade engine under its spec. Every method takes
 * its ID first, at the position the header's table marks for qualification, so a plug-in that adds
 * and later removes an entry under one ID gives the implementers the same qualified number both
 * times.
 */
#include "impl/facade/iorvanediagnosticsimpl.h"

namespace N = IOrvaneDiagnosticsNamespace;

HRESULT IOrvaneDiagnosticsImpl::addUpdateServerHealth(uint32_t serverHealthID, const wchar_t* text,
                                                      const wchar_t* text2, const wchar_t* text3, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::addUpdateServerHealthSpec, serverHealthID, text, text2, text3, value);
}

HRESULT IOrvaneDiagnosticsImpl::removeServerHealth(uint32_t serverHealthID)
{
    OMBRIX_FACADE_CALL(N::removeServerHealthSpec, serverHealthID);
}

HRESULT IOrvaneDiagnosticsImpl::InsertHubStatusbar(uint32_t hubStatusbarID, intptr_t value, const wchar_t* text)
{
    OMBRIX_FACADE_CALL(N::InsertHubStatusbarSpec, hubStatusbarID, value, text);
}

HRESULT IOrvaneDiagnosticsImpl::RemoveHubStatusbar(uint32_t hubStatusbarID)
{
    OMBRIX_FACADE_CALL(N::RemoveHubStatusbarSpec, hubStatusbarID);
}
