// UiRules: the UI rules of one host, kept in the form the facades' rule step
// asks them in.
//
// It holds the rules file's rules (the two maps the configuration read),
// takes the rules registered at run time, goes back to the file's rules when
// asked, and answers a facade call with none, drop or rewrite: the action of
// the first condition, in list order, that the call's texts meet. Each
// method's rules are resolved against the method's rule keys when they are
// loaded or registered (a key becomes the argument it is tied to, a number
// its value), and its conditions are indexed by the text of one of their keys,
// so a call tests only the conditions it could meet and builds no string.
//
// The two rule maps stay what others see of the rules: the container's map
// slots hand out this object's own maps, and whoever holds them may change
// them. Such a change is taken over at the next answer: while a map is out (or
// since it was last handed out) the object reads the maps again before it
// answers. Run-time registrations change the maps exactly as the maps'
// format says (a condition's action at the same index, "no action" padding).
//
// Threads: UI-thread state. Every member runs on the UI thread (debug builds
// assert it); nothing here locks. Registration from another thread is carried
// to the UI thread by the runtime before it gets here.
//
// Ownership: the object owns its maps; the file's maps are the
// configuration's, kept by reference and never changed. An answer's
// overrides point into the object and are valid until the rules next change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ombrix-host/hostexport.h"
#include "ombrix-host/uirulemap.h"

class IPluginContainer;

namespace facade {
struct RuleTable;
enum class RuleUse;
}  // namespace facade

// One rule as a rules file gives it: a condition and, unless the file gives
// none, its action.
struct UiRule {
    UiRuleAttributes condition;
    std::optional<UiRuleAttributes> action;
};

// What a matching action sets: the argument at position `arg`, by `use`,
// from `text` (a text) or `number` (a number or a boolean, already read).
struct UiRuleOverride {
    int arg;
    facade::RuleUse use;
    std::wstring text;
    int32_t number;
};

// The answer to one call.
struct UiRuleAnswer {
    enum class Kind { None, Drop, Rewrite };
    Kind kind = Kind::None;
    // A condition matched. With Kind::None its action is missing.
    bool matched = false;
    std::span<const UiRuleOverride> overrides;
};

// The rules of one method, resolved against one key table.
class OMBRIX_HOST_API UiMethodRules {
public:
    // From the method's condition list and its action list (null when the
    // action map does not list the method). Without a table nothing is
    // resolved: the entry only says that the method is listed.
    UiMethodRules(const facade::RuleTable* table, const std::vector<UiRuleAttributes>& conditions,
                  const std::vector<UiRuleAttributes>* actions);

    const facade::RuleTable* table() const { return m_table; }
    // `texts[j]` is the call's text for the table's condition key j (a null
    // argument as the empty text).
    UiRuleAnswer answer(std::span<const std::wstring_view> texts) const;

    // Changes that registration makes: one more rule at the end (a null
    // action: none), or the action of rule `index`.
    void append(const UiRuleAttributes& condition, const UiRuleAttributes* action);
    void setAction(size_t index, const UiRuleAttributes* action);

private:
    struct Condition {
        // The values of the table's condition keys that the condition names: (key, text).
        std::vector<std::pair<uint32_t, std::wstring>> values;
    };
    enum class ActionState { Missing, Drop, Rewrite };
    struct Action {
        ActionState state = ActionState::Missing;
        std::vector<UiRuleOverride> overrides;
    };
    // Not noexcept, so that the tables keep each entry's hash: a look-up then
    // compares hashes, not texts, along a bucket.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view text) const { return std::hash<std::wstring_view>{}(text); }
    };
    // Per value of one key: the conditions filed under it, in list order;
    // how many conditions name it.
    template <class T>
    using ByText = std::unordered_map<std::wstring, T, TextHash, std::equal_to<>>;
    using KeyIndex = ByText<std::vector<uint32_t>>;
    using KeyCount = ByText<uint32_t>;

    Condition resolveCondition(const UiRuleAttributes& condition) const;
    Action resolveAction(const UiRuleAttributes* action) const;
    // Files condition `index` under the key whose value the fewest conditions name.
    void index(uint32_t index);
    bool meets(const Condition& condition, std::span<const std::wstring_view> texts) const;

    const facade::RuleTable* m_table;
    std::vector<Condition> m_conditions;
    std::vector<Action> m_actions;  // one per condition
    // One of each per condition key of the table. A key under which nothing
    // is filed is not looked at.
    std::vector<KeyIndex> m_byKey;
    std::vector<KeyCount> m_naming;
    // Per key, bit n set when a text of length n (63 and longer: bit 63) is
    // filed under it: most calls that meet no condition are told so without
    // hashing their text.
    std::vector<uint64_t> m_lengths;
    std::vector<uint32_t> m_unkeyed;  // conditions that name none of the keys: they meet every call
};

class OMBRIX_HOST_API UiRules {
public:
    // The key table a method's rules are resolved with when they are loaded
    // or registered; null for a method without one.
    using TableOf = const facade::RuleTable* (*)(std::wstring_view method);
    // The key tables of the runtime object's facade methods.
    static const facade::RuleTable* runtimeTable(std::wstring_view method);

    explicit UiRules(TableOf tableOf = &runtimeTable);
    UiRules(const UiRules&) = delete;
    UiRules& operator=(const UiRules&) = delete;

    // Takes the file's rules (the configuration's maps; null ones are empty)
    // and goes back to them.
    void load(std::shared_ptr<const UiRuleMap> fileConditions, std::shared_ptr<const UiRuleMap> fileActions);
    // Back to the file's rules: new maps copied from the file's, the run-time
    // registrations gone. Maps handed out before keep what they held.
    void reset();
    // Replaces the action of the method's first condition equal to
    // `condition`, or adds the rule at the end. Nothing before load() (or
    // reset()).
    void add(const std::wstring& method, const UiRuleAttributes& condition, const UiRuleAttributes& action);

    // The maps themselves, not copies; null before load() or reset().
    std::shared_ptr<UiRuleMap> conditionMap();
    std::shared_ptr<UiRuleMap> actionMap();

    // The rules of `method` resolved against `table`, or null when the
    // condition map does not list the method.
    const UiMethodRules* find(std::wstring_view method, const facade::RuleTable* table);

    // The same registration on a pair of maps in their own format.
    static void addToMaps(UiRuleMap& conditions, UiRuleMap& actions, const std::wstring& method,
                          const UiRuleAttributes& condition, const UiRuleAttributes& action);
    // A rules file's rules of one method, stored in the maps' format.
    static void storeFileRules(UiRuleMap& conditions, UiRuleMap& actions, const std::wstring& method,
                               const std::vector<UiRule>& rules);

private:
    bool mapsMayHaveChanged() const;
    void rebuild();

    TableOf m_tableOf;
    std::shared_ptr<const UiRuleMap> m_fileConditions;
    std::shared_ptr<const UiRuleMap> m_fileActions;
    std::shared_ptr<UiRuleMap> m_conditions;
    std::shared_ptr<UiRuleMap> m_actions;
    // Set when a map is handed out: its holder may have changed it.
    bool m_handedOut = false;
    std::map<std::wstring, UiMethodRules, std::less<>> m_methods;
};

// Registers a rule with the container's rules: its own object, or the maps
// its map slots hand out (nothing when it hands out none).
OMBRIX_HOST_API void addUiRule(IPluginContainer& container, const std::wstring& method,
                               const UiRuleAttributes& condition, const UiRuleAttributes& action);

// The rules one facade call meets in `container`: those of its own object,
// or, for a container that keeps none (a caller's own), the ones its map
// slots hand out, resolved for this call alone.
class OMBRIX_HOST_API UiRuleLookup {
public:
    UiRuleLookup(IPluginContainer& container, std::wstring_view method, const facade::RuleTable* table);
    UiRuleLookup(const UiRuleLookup&) = delete;
    UiRuleLookup& operator=(const UiRuleLookup&) = delete;
    // Null when the method is not listed.
    const UiMethodRules* get() const { return m_rules; }

private:
    std::optional<UiMethodRules> m_built;
    const UiMethodRules* m_rules = nullptr;
};
