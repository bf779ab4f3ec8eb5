// A context provider that delivers the address of an object of its own (on
// x86-64 a shared library lies far above 4 GiB, so the value does not fit 32
// bits) under the name "GoodFactory".
#include <cstdint>

#include "ombrix/iorvanecontext.h"
#include "ombrix/iorvaneplugin.h"

namespace {
struct Factory {
    int version = 1;
};
Factory s_factory;
}  // namespace

OMBRIX_PLUGIN_EXPORT void GetFactory(const wchar_t** name, uintptr_t* value)
{
    *name = L"GoodFactory";
    *value = reinterpret_cast<uintptr_t>(&s_factory);
}

// For the tests: the value GetFactory hands out.
OMBRIX_PLUGIN_EXPORT uintptr_t GoodFactoryValue() { return reinterpret_cast<uintptr_t>(&s_factory); }
