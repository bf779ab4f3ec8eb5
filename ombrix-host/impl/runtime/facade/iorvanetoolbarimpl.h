// The runtime object's IOrvaneToolbar: every call goes through the facade
// frame to the plug-in that owns the toolbar, or, for toolbar -1, to every
// implementer through a queued event. addToolbarButton, updateToolbarButton
// and addToolbarStatusArea apply the UI rules first. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanetoolbar.h"

namespace IOrvaneToolbarNamespace {
using facade::RuleKey;
using facade::RuleTable;
using enum facade::RuleUse;

// The number in each key is the argument's position counted from 0, as in Routed(0, toolbarId).
// The same name can sit elsewhere in another method, so a changed signature means renumbering its
// tables.
inline constexpr RuleKey kAddButtonConditions[] = {{L"toolbarType", 1, Condition},
                                                   {L"commandMetadata", 4, Condition}};
// Both condition keys come back here as Text, so a rule can test them and also act on them.
// Positions 3, 5 and 6 have no key, so this table gives rules no name for those arguments.
inline constexpr RuleKey kAddButtonActions[] = {{L"toolbarId", 0, Number}, {L"toolbarType", 1, Text},
                                                {L"commandId", 2, Number}, {L"commandMetadata", 4, Text},
                                                {L"preferredPosition", 7, Number}, {L"buttonTemplate", 8, Number}};
// Conditions go first, actions second. Both arrays hold RuleKey, so the element type does not show
// a swap.
inline constexpr RuleTable kAddButtonRules{kAddButtonConditions, kAddButtonActions};

// Unlike the two add methods, an update offers no toolbarType condition; only the two texts can be
// tested.
inline constexpr RuleKey kUpdateButtonConditions[] = {{L"tooltipText", 2, Condition}, {L"titleText", 7, Condition}};
// commandId is argument 1 here but 2 in kAddButtonActions, so keys cannot be copied between the
// tables unchecked. Position 4 has no key.
inline constexpr RuleKey kUpdateButtonActions[] = {{L"toolbarId", 0, Number}, {L"commandId", 1, Number},
                                                   {L"tooltipText", 2, Text}, {L"remoteResId", 3, Number},
                                                   {L"isChecked", 5, Bool}, {L"isEnabled", 6, Bool},
                                                   {L"titleText", 7, Text}};
inline constexpr RuleTable kUpdateButtonRules{kUpdateButtonConditions, kUpdateButtonActions};

// The metadata is argument 3 here, against 4 for a button.
inline constexpr RuleKey kStatusAreaConditions[] = {{L"toolbarType", 1, Condition},
                                                    {L"statusAreaMetadata", 3, Condition}};
// These keys cover positions 0 to 3 without a gap.
inline constexpr RuleKey kStatusAreaActions[] = {{L"toolbarId", 0, Number}, {L"toolbarType", 1, Text},
                                                 {L"statusAreaId", 2, Number}, {L"statusAreaMetadata", 3, Text}};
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
// Declares IOrvaneToolbarImpl, the first entry of RuntimeFacades. The frames are only declared
// extern by this header, so the same method list also needs its OMBRIX_FACADE_FRAMES line in a
// frames file.
OMBRIX_FACADE_MIXIN(IOrvaneToolbar, IORVANETOOLBAR_METHODS);
