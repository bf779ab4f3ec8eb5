// A plug-in library that needs a function no loaded library provides: it is
// linked with undefined symbols allowed, so only an immediate-binding load
// notices.
#include "ombrix/iorvaneplugin.h"

extern "C" int ombrixTestSymbolThatNobodyDefines(int);

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID, void** ppv)
{
    if (ppv) *ppv = nullptr;
    return ombrixTestSymbolThatNobodyDefines(1) ? E_FAIL : CLASS_E_CLASSNOTAVAILABLE;
}
