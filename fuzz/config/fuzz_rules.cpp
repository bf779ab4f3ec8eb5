// The UI rules file from memory, read twice into one object so that the
// duplicate-method path runs on every input that names a method; then each
// method's rules as the facades' rule step asks them, with the keys of
// addToolbarButton: a call made of a condition's own values meets a condition.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzzsupport.h"
#include "impl/container/ombrixconfig.h"
#include "impl/runtime/facade/facadeengine.h"
#include "impl/runtime/uirules.h"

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
    const facade::RuleTable* table = UiRules::runtimeTable(L"addToolbarButton");
    if (!table) __builtin_trap();
    for (const auto& [method, list] : *conditions) {
        UiMethodRules rules(table, list, &actions->at(method));
        for (const UiRuleAttributes& condition : list) {
            std::vector<std::wstring_view> texts;
            for (const facade::RuleKey& key : table->conditions) {
                auto value = condition.find(std::wstring_view(key.name));
                texts.push_back(value == condition.end() ? std::wstring_view() : std::wstring_view(value->second));
            }
            if (!rules.answer(texts).matched) __builtin_trap();
        }
    }
    return 0;
}
