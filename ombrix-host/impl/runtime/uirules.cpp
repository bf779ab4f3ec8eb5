/*
 * Resolves each method's UI rules into indexed conditions and actions, and picks the action of the
 * first condition a call meets. UiRules works on its own copies of the file's maps and derives
 * m_methods from them; find() derives it again first whenever someone else may have changed those
 * maps. Registration updates the maps and then m_methods, so both keep the same rule order.
 * Containers that offer no UiRules object are served from the maps they hand out. Until load() has
 * supplied maps, registrations are ignored and no method is found.
 */
#include "impl/runtime/uirules.h"

#include <algorithm>
#include <climits>
#include <type_traits>

#include "impl/runtime/facade/facadeengine.h"
#include "impl/runtime/facade/runtimefacades.h"
#include "ombrix-host/iplugincontainer.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

// ---------------------------------------------------------------- one method

namespace {

// Length 3 gives 8, while 63 and 200 both give the top bit. The cap also keeps the shift below 64,
// where it would be undefined.
uint64_t lengthBit(size_t length) { return uint64_t{1} << (length < 63 ? length : 63); }

}  // namespace

// m_conditions and m_actions run in parallel: index i is the same rule in both, whatever the
// length of the action list.
UiMethodRules::UiMethodRules(const facade::RuleTable* table, const std::vector<UiRuleAttributes>& conditions,
                             const std::vector<UiRuleAttributes>* actions)
    : m_table(table)
{
    // Without a table the lists stay empty, answer() reports no match, and append() and
    // setAction() do nothing.
    if (!table) return;
    m_byKey.resize(table->conditions.size());
    m_naming.resize(table->conditions.size());
    m_lengths.resize(table->conditions.size());
    m_conditions.reserve(conditions.size());
    m_actions.reserve(conditions.size());
    for (size_t i = 0; i < conditions.size(); ++i) {
        m_conditions.push_back(resolveCondition(conditions[i]));
        m_actions.push_back(resolveAction(actions && i < actions->size() ? &(*actions)[i] : nullptr));
    }
    // Counted first, so that each condition is filed under its rarest value.
    for (const Condition& condition : m_conditions)
        for (const auto& [key, text] : condition.values) ++m_naming[key][text];
    // Two conditions {a=1, b=2} and {a=1, b=3} give a=1 a count of 2 and each b value a count of
    // 1, so both are filed under b.
    for (size_t i = 0; i < m_conditions.size(); ++i) index(static_cast<uint32_t>(i));
}

// A condition made up only of names the table lacks ends up with no values, and so meets every
// call.
UiMethodRules::Condition UiMethodRules::resolveCondition(const UiRuleAttributes& condition) const
{
    Condition out;
    // Attributes that are not condition keys of the method are not compared.
    for (size_t j = 0; j < m_table->conditions.size(); ++j) {
        auto value = condition.find(std::wstring_view(m_table->conditions[j].name));
        if (value != condition.end()) out.values.emplace_back(static_cast<uint32_t>(j), value->second);
    }
    return out;
}

UiMethodRules::Action UiMethodRules::resolveAction(const UiRuleAttributes* action) const
{
    Action out;
    // Missing still counts as a match in answer(): it ends the search there and leaves the call
    // unchanged.
    if (!action || isNoActionPlaceholder(*action)) return out;
    if (action->empty()) {
        out.state = ActionState::Drop;
        return out;
    }
    // An action whose attributes are none of the method's keys changes nothing.
    out.state = ActionState::Rewrite;
    // Overrides come out in the table's key order, not in the action's own order.
    for (const facade::RuleKey& key : m_table->actions) {
        auto value = action->find(std::wstring_view(key.name));
        if (value == action->end()) continue;
        // Numbers and booleans are read once here, so answering a call parses nothing. For other
        // uses the number is 0 and the text counts.
        const bool number = key.use == facade::RuleUse::Number || key.use == facade::RuleUse::Bool;
        out.overrides.push_back({key.arg, key.use, value->second, number ? facade::ruleNumber(value->second) : 0});
    }
    return out;
}

// The condition must already be in m_conditions and counted in m_naming, because the look-up below
// uses its result unchecked.
void UiMethodRules::index(uint32_t at)
{
    const Condition& condition = m_conditions[at];
    if (condition.values.empty()) {
        m_unkeyed.push_back(at);
        return;
    }
    const std::pair<uint32_t, std::wstring>* rarest = nullptr;
    uint32_t fewest = UINT32_MAX;
    for (const auto& value : condition.values) {
        uint32_t naming = m_naming[value.first].find(std::wstring_view(value.second))->second;
        // The strict comparison keeps the earlier key when two values are equally rare.
        if (naming < fewest) {
            rarest = &value;
            fewest = naming;
        }
    }
    // Callers pass rising indexes, so each list stays in ascending order; the early stop in
    // answer() depends on that.
    m_byKey[rarest->first][rarest->second].push_back(at);
    m_lengths[rarest->first] |= lengthBit(rarest->second.size());
}

// Conditions filed earlier stay where they are, even if the new counts make another of their
// values rarer. That affects only how many candidates a call tests, not which rule wins.
void UiMethodRules::append(const UiRuleAttributes& condition, const UiRuleAttributes* action)
{
    if (!m_table) return;
    m_conditions.push_back(resolveCondition(condition));
    m_actions.push_back(resolveAction(action));
    // Counting has to come before index(), which looks up the count of each value.
    for (const auto& [key, text] : m_conditions.back().values) ++m_naming[key][text];
    index(static_cast<uint32_t>(m_conditions.size() - 1));
}

// The condition keeps its place, so the index needs no update. A position past the end is ignored.
void UiMethodRules::setAction(size_t at, const UiRuleAttributes* action)
{
    if (m_table && at < m_actions.size()) m_actions[at] = resolveAction(action);
}

// All values must be equal to the call's texts; a condition without values passes. A key beyond
// the given texts counts as not met.
bool UiMethodRules::meets(const Condition& condition, std::span<const std::wstring_view> texts) const
{
    for (const auto& [key, text] : condition.values)
        if (key >= texts.size() || texts[key] != text) return false;
    return true;
}

// The overrides in the result are a view into m_actions, so they must be used before the rules are
// changed or rebuilt.
UiRuleAnswer UiMethodRules::answer(std::span<const std::wstring_view> texts) const
{
    UiRuleAnswer out;
    if (!m_table) return out;
    // A condition can only meet the call when the value it is filed under is
    // the call's text for that key; the first in list order among all that
    // can is the one that counts.
    uint32_t first = UINT32_MAX;
    auto scan = [&](const std::vector<uint32_t>& candidates) {
        // Once rule 4 has matched, a list holding 2 and 6 has only 2 tested: at 6 the scan stops,
        // since nothing from there on can come before 4.
        for (uint32_t at : candidates) {
            if (at >= first) return;
            if (meets(m_conditions[at], texts)) {
                first = at;
                return;
            }
        }
    };
    // These conditions meet any call, so the first of them sets an upper bound that shortens the
    // scans below.
    scan(m_unkeyed);
    for (size_t key = 0; key < m_byKey.size() && key < texts.size(); ++key) {
        // A set bit only says that some filed text has a matching length; the look-up below
        // decides. A clear bit rules the key out for this call.
        if (!(m_lengths[key] & lengthBit(texts[key].size()))) continue;
        auto slot = m_byKey[key].find(texts[key]);
        if (slot != m_byKey[key].end()) scan(slot->second);
    }
    if (first == UINT32_MAX) return out;
    out.matched = true;
    const Action& action = m_actions[first];
    switch (action.state) {
    case ActionState::Missing: break;
    case ActionState::Drop: out.kind = UiRuleAnswer::Kind::Drop; break;
    case ActionState::Rewrite:
        out.kind = UiRuleAnswer::Kind::Rewrite;
        out.overrides = action.overrides;
        break;
    }
    return out;
}

// ---------------------------------------------------------------- the host's rules

const facade::RuleTable* UiRules::runtimeTable(std::wstring_view method)
{
    // Built once, on the first call. If two methods share a rule name, emplace keeps the first
    // one's table.
    static const std::map<std::wstring, const facade::RuleTable*, std::less<>> tables = [] {
        std::map<std::wstring, const facade::RuleTable*, std::less<>> out;
        RuntimeFacades::forEachMixin([&]<class Mixin>() {
            // The end marker is dropped at compile time, so its Methods is never named.
            if constexpr (!std::is_same_v<Mixin, facade::EndOfMixins>) {
                Mixin::Methods::forEach([&]<class Method>() {
                    if constexpr (Method::hasRules) out.emplace(Method::ruleName, Method::rules);
                });
            }
        });
        return out;
    }();
    auto found = tables.find(method);
    return found == tables.end() ? nullptr : found->second;
}

UiRules::UiRules(TableOf tableOf) : m_tableOf(tableOf) {}

void UiRules::load(std::shared_ptr<const UiRuleMap> fileConditions, std::shared_ptr<const UiRuleMap> fileActions)
{
    OMBRIX_ASSERT_UI_THREAD();
    m_fileConditions = std::move(fileConditions);
    m_fileActions = std::move(fileActions);
    reset();
}

// Run-time registrations live only in the copies, so taking fresh copies drops them. rebuild()
// must follow, or m_methods would go on answering from the old maps.
void UiRules::reset()
{
    OMBRIX_ASSERT_UI_THREAD();
    m_conditions = copyUiRuleMap(m_fileConditions);
    m_actions = copyUiRuleMap(m_fileActions);
    rebuild();
}

std::shared_ptr<UiRuleMap> UiRules::conditionMap()
{
    OMBRIX_ASSERT_UI_THREAD();
    // The use count alone would miss a holder that changes the map and releases it before the next
    // find().
    m_handedOut = true;
    return m_conditions;
}

std::shared_ptr<UiRuleMap> UiRules::actionMap()
{
    OMBRIX_ASSERT_UI_THREAD();
    m_handedOut = true;
    return m_actions;
}

// The flag covers maps handed out since the last rebuild, the use counts those still held after
// it. While someone keeps a map, each find() therefore rebuilds.
bool UiRules::mapsMayHaveChanged() const
{
    return m_handedOut || m_conditions.use_count() > 1 || m_actions.use_count() > 1;
}

// Destroys the resolved entries, so pointers that find() returned earlier are no longer valid.
void UiRules::rebuild()
{
    m_methods.clear();
    m_handedOut = false;
    if (!m_conditions) return;
    for (const auto& [method, conditions] : *m_conditions) {
        const std::vector<UiRuleAttributes>* actions = nullptr;
        if (m_actions)
            if (auto listed = m_actions->find(method); listed != m_actions->end()) actions = &listed->second;
        m_methods.emplace(method, UiMethodRules(m_tableOf(method), conditions, actions));
    }
}

void UiRules::add(const std::wstring& method, const UiRuleAttributes& condition, const UiRuleAttributes& action)
{
    OMBRIX_ASSERT_UI_THREAD();
    if (!m_conditions || !m_actions) return;  // no configuration loaded yet
    // Tells whether m_methods still matches the maps. If not, a single appended rule would sit on
    // top of outdated ones, so everything is resolved again instead.
    const bool current = !mapsMayHaveChanged();
    std::vector<UiRuleAttributes>& conditions = (*m_conditions)[method];
    // The size shows afterwards what addToMaps() did: 3 growing to 4 means a new rule, 3 staying 3
    // means a replaced action.
    const size_t before = conditions.size();
    addToMaps(*m_conditions, *m_actions, method, condition, action);
    if (!current) {
        rebuild();
        return;
    }
    auto entry = m_methods.find(std::wstring_view(method));
    if (entry == m_methods.end()) {
        // The lists already contain the new rule here, so the fresh entry must not have it
        // appended again.
        entry = m_methods.emplace(method, UiMethodRules(m_tableOf(method), conditions, &(*m_actions)[method])).first;
    } else if (conditions.size() > before) {
        entry->second.append(condition, &action);
    } else {
        // Repeats the search of addToMaps(), so the position is that of the action it replaced.
        auto equal = std::find(conditions.begin(), conditions.end(), condition);
        entry->second.setAction(static_cast<size_t>(equal - conditions.begin()), &action);
    }
}

const UiMethodRules* UiRules::find(std::wstring_view method, const facade::RuleTable* table)
{
    OMBRIX_ASSERT_UI_THREAD();
    if (mapsMayHaveChanged()) rebuild();
    auto entry = m_methods.find(method);
    if (entry == m_methods.end()) return nullptr;
    // The newly resolved entry is stored, so later calls with the same table reuse it until the
    // next rebuild.
    if (entry->second.table() != table) {
        // A method whose keys were not known when its rules came: resolved
        // now, with the caller's.
        const std::vector<UiRuleAttributes>* actions = nullptr;
        if (auto listed = m_actions->find(method); listed != m_actions->end()) actions = &listed->second;
        entry->second = UiMethodRules(table, m_conditions->find(method)->second, actions);
    }
    return &entry->second;
}

// With conditions A, B and the single action x, registering B with y first pads the actions to x,
// none and then makes them x, y. Registering C instead adds a third entry to both lists.
void UiRules::addToMaps(UiRuleMap& conditionMap, UiRuleMap& actionMap, const std::wstring& method,
                        const UiRuleAttributes& condition, const UiRuleAttributes& action)
{
    std::vector<UiRuleAttributes>& conditions = conditionMap[method];
    std::vector<UiRuleAttributes>& actions = actionMap[method];
    // Entry i of the action list stays condition i's: a condition without
    // one gets "no action".
    actions.resize(conditions.size(), makeNoActionPlaceholder());
    auto equal = std::find(conditions.begin(), conditions.end(), condition);
    if (equal != conditions.end()) {
        actions[static_cast<size_t>(equal - conditions.begin())] = action;
        return;
    }
    conditions.push_back(condition);
    actions.push_back(action);
}

// Equal conditions are not merged as in addToMaps(): both are stored, and the earlier one wins
// when a call is answered.
void UiRules::storeFileRules(UiRuleMap& conditionMap, UiRuleMap& actionMap, const std::wstring& method,
                             const std::vector<UiRule>& rules)
{
    // Returning before the maps are touched keeps a method without rules unlisted.
    if (rules.empty()) return;
    std::vector<UiRuleAttributes>& conditions = conditionMap[method];
    std::vector<UiRuleAttributes>& actions = actionMap[method];
    for (const UiRule& rule : rules) {
        conditions.push_back(rule.condition);
        actions.push_back(rule.action ? *rule.action : makeNoActionPlaceholder());
    }
}

// ---------------------------------------------------------------- what the facades and the runtime use

void addUiRule(IPluginContainer& container, const std::wstring& method, const UiRuleAttributes& condition,
               const UiRuleAttributes& action)
{
    // Going through the object keeps its resolved entries in step with its maps.
    if (UiRules* rules = container.uiRules()) {
        rules->add(method, condition, action);
        return;
    }
    std::shared_ptr<UiRuleMap> conditions = container.getConditionMethodMap();
    std::shared_ptr<UiRuleMap> actions = container.getActionMethodMap();
    if (conditions && actions) UiRules::addToMaps(*conditions, *actions, method, condition, action);
}

// For a container without its own rules, the result lives in m_built, so get() is valid only as
// long as this object.
UiRuleLookup::UiRuleLookup(IPluginContainer& container, std::wstring_view method, const facade::RuleTable* table)
{
    if (UiRules* rules = container.uiRules()) {
        m_rules = rules->find(method, table);
        return;
    }
    std::shared_ptr<UiRuleMap> conditions = container.getConditionMethodMap();
    if (!conditions) return;
    auto listed = conditions->find(method);
    if (listed == conditions->end()) return;
    std::shared_ptr<UiRuleMap> actions = container.getActionMethodMap();
    // Left null when the method has no action list; its conditions can then still match, but with
    // a missing action.
    const std::vector<UiRuleAttributes>* actionList = nullptr;
    if (actions)
        if (auto found = actions->find(method); found != actions->end()) actionList = &found->second;
    m_rules = &m_built.emplace(table, listed->second, actionList);
}
