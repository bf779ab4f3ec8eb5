// A core plug-in that crashes the client: in initPlugin (during the start-up
// export) or in startPlugin (in the first tasks of the UI loop), as
// OMBRIX_TEST_CRASH_AT says ("init" or "start"; anything else: no crash).
// The fault is a store to an unmapped address, a SIGSEGV as a real bug gives.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ombrix/iorvaneplugin.h"
#include "ombrix/pluginclassfactory.h"
#include "pluginbase.h"

namespace {

constexpr CLSID CLSID_CrashCore = makeGuid("{3C9E5A71-0B2D-4F68-8E14-7A6D2C9B5F03}");

// Not null: the undefined-behaviour sanitizer would catch a null store before
// it faults. Read at run time, so the compiler cannot see the fault coming.
volatile uintptr_t g_unmappedAddress = 8;

void crashIf(const char* when)
{
    const char* at = std::getenv("OMBRIX_TEST_CRASH_AT");
    if (at && std::strcmp(at, when) == 0) *reinterpret_cast<volatile int*>(g_unmappedAddress) = 1;
}

class CrashCore final : public test_plugin::PluginBase {
public:
    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext* context) override
    {
        crashIf("init");
        return PluginBase::initPlugin(runtime, context);
    }
    HRESULT STDMETHODCALLTYPE startPlugin() override
    {
        crashIf("start");
        return S_OK;
    }
};

const ombrix_sdk::ClassEntry kClasses[] = {{CLSID_CrashCore, &ombrix_sdk::createObject<CrashCore>}};

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}
