// A context provider: the host calls GetFactory once and hands the value to
// the plug-ins whose manifests name this library.
#include <cstdint>

#include "ombrix/iorvanecontext.h"
#include "ombrix/iorvaneplugin.h"

namespace {
const wchar_t kGreeting[] = L"hello from the sample context provider";
}

OMBRIX_PLUGIN_EXPORT void GetFactory(const wchar_t** name, uintptr_t* value)
{
    *name = L"SampleGreeting";
    *value = reinterpret_cast<uintptr_t>(kGreeting);
}
