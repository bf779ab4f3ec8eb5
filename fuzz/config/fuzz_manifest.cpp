// One manifest document from memory.
#include <cstddef>
#include <cstdint>

#include "fuzzsupport.h"
#include "impl/container/ombrixconfig.h"

// Feeds each input to a fresh configuration object as a manifest in a folder named by a fixed
// path; a null entry passes, a returned one needs name and dll.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ombrix_fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OmbrixConfig config;
    auto entry = config.loadManifestFromMemory(reinterpret_cast<const char*>(data), size, L"/nonexistent/manifests");
    if (entry && (entry->name.empty() || entry->dll.empty())) __builtin_trap();  // kept without name or dll
    return 0;
}
