// The UI-rule maps read from the rules file: method name -> one attribute map
// per condition (or per action), paired by index.
//
// A condition without an action still gets an entry in the action list, the
// "no action" placeholder, so that entry i of a method's action list always
// belongs to its condition i. The placeholder is distinct from an empty action
// map (which drops the call); the rule step treats it like a missing action.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Both order their names by plain wide-character comparison; a name can be
// looked up as a std::wstring_view without a copy.
typedef std::map<std::wstring, std::wstring, std::less<>> UiRuleAttributes;
typedef std::map<std::wstring, std::vector<UiRuleAttributes>, std::less<>> UiRuleMap;

// The placeholder holds one attribute named by the single character U+0000,
// which neither an XML attribute nor a zero-terminated text can produce.
inline UiRuleAttributes makeNoActionPlaceholder()
{
    return UiRuleAttributes{{std::wstring(1, L'\0'), std::wstring()}};
}

inline bool isNoActionPlaceholder(const UiRuleAttributes& action)
{
    return action.size() == 1 && action.begin()->first == std::wstring(1, L'\0');
}

// A deep copy of a map (empty when `map` is null).
inline std::shared_ptr<UiRuleMap> copyUiRuleMap(const std::shared_ptr<const UiRuleMap>& map)
{
    return std::make_shared<UiRuleMap>(map ? *map : UiRuleMap());
}
