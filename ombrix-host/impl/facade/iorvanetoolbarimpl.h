// The runtime object's IOrvaneToolbar: every call goes through the facade
// frame to the plug-in that owns the toolbar, or, for toolbar -1, to every
// implementer through a queued event. addToolbarButton, updateToolbarButton
// and addToolbarStatusArea apply the UI rules first. UI thread only.
#pragma once

#include "impl/facade/facademixin.h"
#include "ombrix/iorvanetoolbar.h"

namespace IOrvaneToolbarNamespace {
inline constexpr char kSourceFile[] = "ombrix-host/impl/facade/iorvanetoolbarimpl";
using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;

// The middle number is the zero-based position of the argument in addToolbarButton: toolbarType is
// 1, and commandMetadata is 4 since commandId (2) and value (3) come between. A wrong number would
// pick another argument, possibly of another type.
inline constexpr RuleKey kAddButtonConditions[] = {{L"toolbarType", 1, RuleUse::Condition},
                                                   {L"commandMetadata", 4, RuleUse::Condition}};
// The use has to fit the parameter's C++ type: the wide texts are listed as Text, the uint32_t and
// int32_t ones as Number. toolbarType and commandMetadata appear here as well as among the
// conditions, with a different use in each list.
inline constexpr RuleKey kAddButtonActions[] = {{L"toolbarId", 0, RuleUse::Number},
                                                {L"toolbarType", 1, RuleUse::Text},
                                                {L"commandId", 2, RuleUse::Number},
                                                {L"commandMetadata", 4, RuleUse::Text},
                                                {L"preferredPosition", 7, RuleUse::Number},
                                                {L"buttonTemplate", 8, RuleUse::Number}};
// Inline gives this table one address in all files that include the header; the method table below
// passes it by pointer.
inline constexpr RuleTable kAddButtonRules{kAddButtonConditions, kAddButtonActions};

// Just the two texts of updateToolbarButton are conditions: tooltipText, the third parameter, and
// titleText, the eighth.
inline constexpr RuleKey kUpdateButtonConditions[] = {{L"tooltipText", 2, RuleUse::Condition},
                                                      {L"titleText", 7, RuleUse::Condition}};
// Position 4 is skipped: it is the intptr_t value between remoteResId (3) and isChecked (5).
inline constexpr RuleKey kUpdateButtonActions[] = {{L"toolbarId", 0, RuleUse::Number},
                                                   {L"commandId", 1, RuleUse::Number},
                                                   {L"tooltipText", 2, RuleUse::Text},
                                                   {L"remoteResId", 3, RuleUse::Number},
                                                   {L"isChecked", 5, RuleUse::Bool},
                                                   {L"isEnabled", 6, RuleUse::Bool},
                                                   {L"titleText", 7, RuleUse::Text}};
inline constexpr RuleTable kUpdateButtonRules{kUpdateButtonConditions, kUpdateButtonActions};

// statusAreaMetadata is at position 3, while commandMetadata is at 4 in addToolbarButton, because
// addToolbarStatusArea has no value in front of its metadata.
inline constexpr RuleKey kStatusAreaConditions[] = {{L"toolbarType", 1, RuleUse::Condition},
                                                    {L"statusAreaMetadata", 3, RuleUse::Condition}};
// The last parameter, value at position 4, has no key, so the numbers stop at 3.
inline constexpr RuleKey kStatusAreaActions[] = {{L"toolbarId", 0, RuleUse::Number},
                                                 {L"toolbarType", 1, RuleUse::Text},
                                                 {L"statusAreaId", 2, RuleUse::Number},
                                                 {L"statusAreaMetadata", 3, RuleUse::Text}};
inline constexpr RuleTable kStatusAreaRules{kStatusAreaConditions, kStatusAreaActions};
}  // namespace IOrvaneToolbarNamespace

//    method                         delivery              qualified  rules
#define IORVANETOOLBAR_METHODS(M)                                                           \
    M(addToolbarButton,              Routed(0, toolbarId), 2,         &kAddButtonRules)     \
    M(updateToolbarButton,           Routed(0, toolbarId), 1,         &kUpdateButtonRules)  \
    M(updateToolbarButtonTextFields, Routed(0, toolbarId), 1,         nullptr)              \
    M(updateToolbarButtonImage,      Routed(0, toolbarId), 1,         nullptr)              \
    M(updateToolbarButtonState,      Routed(0, toolbarId), 1,         nullptr)              \
    M(removeToolbarButton,           Routed(0, toolbarId), 1,         nullptr)              \
    M(setToolbarButtonFocus,         Routed(0, toolbarId), 1,         nullptr)              \
    M(setToolbarButtonPriority,      Routed(0, toolbarId), 1,         nullptr)              \
    M(addToolbarStatusArea,          Routed(0, toolbarId), 2,         &kStatusAreaRules)    \
    M(removeToolbarStatusArea,       Routed(0, toolbarId), 1,         nullptr)
// Expands the table above, one M row for each method. A method added to the interface needs a row
// there with its delivery, its qualified number and its rules, or nullptr when no UI rules apply.
// The rule tables have to be declared before this line, as the rows take their addresses.
OMBRIX_FACADE_MIXIN(IOrvaneToolbar, IORVANETOOLBAR_METHODS);
