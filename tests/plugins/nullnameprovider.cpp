// A context provider whose GetFactory gives a value but no name.
#include <cstdint>

#include "ombrix/iorvaneplugin.h"

OMBRIX_PLUGIN_EXPORT void GetFactory(const wchar_t** name, uintptr_t* value)
{
    *name = nullptr;
    *value = 7;
}
