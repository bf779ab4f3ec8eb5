// The UI rules file from memory, read twice into one object so that the
// duplicate-method path runs on every input that names a method.
#include <cstddef>
#include <cstdint>

#include "fuzzsupport.h"
#include "impl/container/ombrixconfig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ombrix_fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OmbrixConfig config;
    const char* text = reinterpret_cast<const char*>(data);
    if (config.loadUIRulesFromMemory(text, size) != 0) return 0;
    config.loadUIRulesFromMemory(text, size);
    // Condition i and action i belong together: the lists never differ in length.
    auto conditions = config.getConditionMethodMap();
    auto actions = config.getActionMethodMap();
    if (conditions->size() != actions->size()) __builtin_trap();
    for (const auto& [method, list] : *conditions) {
        auto it = actions->find(method);
        if (it == actions->end() || it->second.size() != list.size()) __builtin_trap();
    }
    return 0;
}
