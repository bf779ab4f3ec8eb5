// IOmbrixImpl: UI rules registered at run time, the load-condition evaluator and the plug-in kind.
#include "impl/runtime/iombriximpl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "impl/runtime/internal/iombriximplhelpers.h"
#include "ombrix-host/iplugincontainer.h"

namespace {

// A caller's attribute map as the rule maps keep it; a null map or text is empty.
UiRuleAttributes copyRuleAttributes(const OrvaneRuleAttributeMap* map)
{
    UiRuleAttributes copy;
    if (!map) return copy;
    for (const auto& [name, value] : *map) copy[name ? name : L""] = value ? value : L"";
    return copy;
}

// Replaces the actions of the first equal condition, or adds the rule. The
// action list is first brought to the condition list's length ("no action"
// for a condition without one), so that entry i stays condition i's.
void addUiRule(IPluginContainer& container, const std::wstring& method, const UiRuleAttributes& condition,
               const UiRuleAttributes& action)
{
    std::shared_ptr<UiRuleMap> conditionMap = container.getConditionMethodMap();
    std::shared_ptr<UiRuleMap> actionMap = container.getActionMethodMap();
    if (!conditionMap || !actionMap) return;  // the container never loaded a configuration
    std::vector<UiRuleAttributes>& conditions = (*conditionMap)[method];
    std::vector<UiRuleAttributes>& actions = (*actionMap)[method];
    actions.resize(conditions.size(), makeNoActionPlaceholder());
    auto equal = std::find(conditions.begin(), conditions.end(), condition);
    if (equal != conditions.end()) {
        actions[static_cast<size_t>(equal - conditions.begin())] = action;
        return;
    }
    conditions.push_back(condition);
    actions.push_back(action);
}

}  // namespace

// ---------------------------------------------------------------- UI rules, load conditions, plug-in kind

void IOmbrixImpl::registerUiRule(const wchar_t* method, const OrvaneRuleAttributeMap* conditions,
                                 const OrvaneRuleAttributeMap* actions)
{
    if (!method) return;
    // The caller's texts are copied here; the maps they go into belong to the
    // UI thread, whose facade calls read them.
    std::wstring name(method);
    UiRuleAttributes condition = copyRuleAttributes(conditions);
    UiRuleAttributes action = copyRuleAttributes(actions);
    onUiThread([name, condition, action](IOmbrixImpl& self) {
        if (std::shared_ptr<IPluginContainer> container = self.m_pluginContainer.lock())
            addUiRule(*container, name, condition, action);
    });
}

void IOmbrixImpl::setConditionEvaluator(IConditionEvaluator* evaluator)
{
    if (std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock())
        container->setConditionEvaluator(evaluator);
}

int32_t IOmbrixImpl::getPluginKind(uint32_t pluginId)
{
    std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock();
    return container ? container->getPluginKind(pluginId) : 2;
}
