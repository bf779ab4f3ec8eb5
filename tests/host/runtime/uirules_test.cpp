// The UI rules object: its indexed answer against the rule step's plain
// reading of the rule maps, its registrations, the maps it hands out and its
// reset to the file's rules.
#include <gtest/gtest.h>

#include <random>

#include "impl/runtime/facade/facadeengine.h"
#include "impl/runtime/uirules.h"
#include "testsupport.h"

namespace {

using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;

// Two condition keys (arguments 1 and 2); the action's `n` tells the rules apart.
inline constexpr RuleKey kConditions[] = {{L"kind", 1, RuleUse::Condition}, {L"label", 2, RuleUse::Condition}};
inline constexpr RuleKey kActions[] = {{L"n", 0, RuleUse::Number}, {L"kind", 1, RuleUse::Text}};
inline constexpr RuleTable kTable{kConditions, kActions};
const RuleTable* tableOf(std::wstring_view method) { return method == L"m" ? &kTable : nullptr; }

// What the rule step makes of the maps, read as they stand: the first
// condition, in list order, whose condition keys are absent or equal to the
// call's texts (null as empty); then its action by index.
std::string plainReading(const std::vector<UiRuleAttributes>& conditions,
                         const std::vector<UiRuleAttributes>& actions, const wchar_t* kind, const wchar_t* label)
{
    const wchar_t* texts[] = {kind, label};
    for (size_t i = 0; i < conditions.size(); ++i) {
        bool meets = true;
        for (size_t j = 0; j < 2; ++j) {
            auto value = conditions[i].find(kConditions[j].name);
            if (value != conditions[i].end() && value->second != (texts[j] ? texts[j] : L"")) meets = false;
        }
        if (!meets) continue;
        if (i >= actions.size() || isNoActionPlaceholder(actions[i])) return "missing";
        if (actions[i].empty()) return "drop";
        auto n = actions[i].find(L"n");
        return n == actions[i].end() ? "unchanged" : "n=" + std::to_string(facade::ruleNumber(n->second));
    }
    return "none";
}

std::string reading(const UiMethodRules& rules, const wchar_t* kind, const wchar_t* label)
{
    std::wstring_view texts[] = {kind ? kind : L"", label ? label : L""};
    UiRuleAnswer answer = rules.answer(texts);
    if (!answer.matched) return "none";
    if (answer.kind == UiRuleAnswer::Kind::None) return "missing";
    if (answer.kind == UiRuleAnswer::Kind::Drop) return "drop";
    for (const UiRuleOverride& set : answer.overrides)
        if (set.arg == 0) return "n=" + std::to_string(set.number);
    return "unchanged";
}

// Random rule lists over few values, so that conditions share values and
// several meet one call: the index must still give the first in list order,
// whether the rules came at once or one by one.
TEST(UiMethodRules, TheIndexedAnswerIsThePlainReadingOfTheMaps)
{
    const wchar_t* values[] = {L"", L"a", L"b", L"ab"};
    const wchar_t* calls[] = {nullptr, L"", L"a", L"b", L"ab", L"A", L"a "};
    std::mt19937 random(19);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int list = 0; list < 300; ++list) {
        std::vector<UiRuleAttributes> conditions, actions;
        const size_t count = 1 + pick(12);
        for (size_t i = 0; i < count; ++i) {
            UiRuleAttributes condition;
            if (pick(3)) condition[L"kind"] = values[pick(4)];
            if (pick(3)) condition[L"label"] = values[pick(4)];
            if (!pick(4)) condition[L"other"] = L"ignored";
            conditions.push_back(condition);
            switch (pick(6)) {
            case 0: actions.push_back({}); break;
            case 1: actions.push_back(makeNoActionPlaceholder()); break;
            case 2: actions.push_back({{L"other", L"1"}}); break;
            default: actions.push_back({{L"n", std::to_wstring(i)}});
            }
        }
        if (!pick(5)) actions.resize(pick(count));  // an action list shorter than its conditions

        UiMethodRules atOnce(&kTable, conditions, &actions);
        UiMethodRules oneByOne(&kTable, {}, nullptr);
        for (size_t i = 0; i < count; ++i) oneByOne.append(conditions[i], i < actions.size() ? &actions[i] : nullptr);
        for (const wchar_t* kind : calls) {
            for (const wchar_t* label : calls) {
                const std::string expected = plainReading(conditions, actions, kind, label);
                SCOPED_TRACE("list " + std::to_string(list) + ": " + expected);
                ASSERT_EQ(reading(atOnce, kind, label), expected);
                ASSERT_EQ(reading(oneByOne, kind, label), expected);
            }
        }
    }
}

class UiRulesTest : public ::testing::Test {
protected:
    std::string answer(const wchar_t* kind, const wchar_t* label)
    {
        const UiMethodRules* found = rules.find(L"m", &kTable);
        return found ? reading(*found, kind, label) : "unlisted";
    }

    ombrix_test::UiLoopScope loop;
    std::shared_ptr<UiRuleMap> fileConditions = std::make_shared<UiRuleMap>();
    std::shared_ptr<UiRuleMap> fileActions = std::make_shared<UiRuleMap>();
    UiRules rules{&tableOf};
};

TEST_F(UiRulesTest, RegistrationsGoIntoTheMapsAndTheResetGoesBackToTheFile)
{
    EXPECT_EQ(rules.conditionMap(), nullptr);
    rules.add(L"m", {{L"kind", L"a"}}, {{L"n", L"1"}});  // no configuration yet: nothing
    (*fileConditions)[L"m"] = {{{L"kind", L"a"}, {L"label", L"x"}}, {{L"kind", L"a"}}};
    (*fileActions)[L"m"] = {{{L"n", L"1"}}};
    rules.load(fileConditions, fileActions);
    EXPECT_EQ(answer(L"a", L"x"), "n=1");
    EXPECT_EQ(answer(L"a", L"y"), "missing");
    EXPECT_EQ(answer(L"b", L"y"), "none");

    rules.add(L"m", {{L"kind", L"a"}}, {{L"n", L"2"}});  // equal to entry 1: its action
    rules.add(L"m", {{L"label", L"y"}}, {{L"n", L"3"}});  // new: behind the others
    rules.add(L"m", {}, {});                               // matches what nothing before it does, and drops it
    EXPECT_EQ(answer(L"a", L"y"), "n=2");
    EXPECT_EQ(answer(L"b", L"y"), "n=3");
    EXPECT_EQ(answer(L"b", L"z"), "drop");

    std::shared_ptr<UiRuleMap> conditions = rules.conditionMap();
    std::shared_ptr<UiRuleMap> actions = rules.actionMap();
    EXPECT_EQ((*actions)[L"m"], (std::vector<UiRuleAttributes>{{{L"n", L"1"}}, {{L"n", L"2"}}, {{L"n", L"3"}}, {}}));
    // A change through maps still held applies to the next answer, and again
    // after a first answer has read them.
    (*actions)[L"m"][0] = {};
    EXPECT_EQ(answer(L"a", L"x"), "drop");
    (*conditions)[L"m"].insert((*conditions)[L"m"].begin(), UiRuleAttributes{{L"label", L"z"}});
    (*actions)[L"m"].insert((*actions)[L"m"].begin(), UiRuleAttributes{{L"n", L"9"}});
    EXPECT_EQ(answer(L"b", L"z"), "n=9");
    conditions.reset();
    actions.reset();
    rules.add(L"m", {{L"label", L"y"}}, {{L"n", L"4"}});
    EXPECT_EQ(answer(L"b", L"y"), "n=4");

    std::shared_ptr<UiRuleMap> before = rules.conditionMap();
    rules.reset();
    EXPECT_EQ(*rules.conditionMap(), *fileConditions);
    EXPECT_EQ(*rules.actionMap(), *fileActions);
    EXPECT_NE(rules.conditionMap(), fileConditions);
    EXPECT_EQ(before->at(L"m").size(), 5u);  // handed out before the reset: kept as it was
    EXPECT_EQ(answer(L"b", L"z"), "none");
    EXPECT_EQ(answer(L"a", L"x"), "n=1");
}

TEST_F(UiRulesTest, AMethodWhoseKeysWereUnknownIsResolvedWithTheCallersAndAnUnlistedOneHasNone)
{
    (*fileConditions)[L"other"] = {{{L"kind", L"a"}}};
    (*fileActions)[L"other"] = {{{L"n", L"5"}}};
    (*fileConditions)[L"empty"] = {};
    rules.load(fileConditions, fileActions);
    const UiMethodRules* other = rules.find(L"other", &kTable);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(reading(*other, L"a", nullptr), "n=5");
    const UiMethodRules* empty = rules.find(L"empty", &kTable);
    ASSERT_NE(empty, nullptr);  // listed: the step says it found possible actions
    EXPECT_EQ(reading(*empty, L"a", nullptr), "none");
    EXPECT_EQ(rules.find(L"M", &kTable), nullptr);
}

}  // namespace
