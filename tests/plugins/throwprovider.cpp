// A context provider whose GetFactory throws.
#include <cstdint>
#include <stdexcept>

#include "ombrix/iorvaneplugin.h"

OMBRIX_PLUGIN_EXPORT void GetFactory(const wchar_t**, uintptr_t*) { throw std::runtime_error("provider failed"); }
