// A plug-in library whose class factory cannot make the plug-in object.
#include "ombrix/iorvaneplugin.h"
#include "ombrix/pluginclassfactory.h"

namespace {
HRESULT refuseCreation(REFIID, void** ppv)
{
    if (ppv) *ppv = nullptr;
    return E_OUTOFMEMORY;
}
const ombrix_sdk::ClassEntry kClasses[] = {{makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}"), &refuseCreation}};
}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}
