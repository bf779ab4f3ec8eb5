// A plug-in library whose DllGetClassObject refuses every class.
#include "ombrix/iorvaneplugin.h"

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID, void** ppv)
{
    if (ppv) *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
