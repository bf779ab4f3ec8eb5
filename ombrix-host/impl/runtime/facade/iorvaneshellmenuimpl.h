// The runtime object's IOrvaneShellMenu: every call goes through the facade
// frame to the plug-in that owns the menu, or, for menu -1, to every
// implementer through a queued event. addUpdateMenuItem and
// addUpdateMenuItems apply the UI rules first. addUpdateMenuItems qualifies
// the command IDs inside the caller's item records, in place, and passes the
// one shared list on: it never copies the list or its records. UI thread only.
#pragma once

#include <memory>

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneshellmenu.h"

namespace IOrvaneShellMenuNamespace {
using facade::RuleKey;
using facade::RuleTable;
using enum facade::RuleUse;

inline constexpr RuleKey kAddItemConditions[] = {{L"menuName", 1, Condition}, {L"commandType", 3, Condition},
                                                 {L"itemText", 4, Condition}, {L"menuSubType", 7, Condition},
                                                 {L"preferredGroupPosition", 8, Condition}};
inline constexpr RuleKey kAddItemActions[] = {{L"menuId", 0, Number}, {L"menuName", 1, Text},
                                              {L"commandId", 2, Number}, {L"commandType", 3, Text},
                                              {L"itemText", 4, Text}, {L"isChecked", 5, Bool},
                                              {L"isEnabled", 6, Bool}, {L"menuSubType", 7, Text},
                                              {L"preferredGroupPosition", 8, Text},
                                              {L"preferredItemPosition", 9, Number}};
inline constexpr RuleTable kAddItemRules{kAddItemConditions, kAddItemActions};

// The list's command IDs are neither compared nor overridden: a commandId
// attribute in a rule for addUpdateMenuItems names no key and is ignored.
inline constexpr RuleKey kAddItemsConditions[] = {{L"menuName", 1, Condition}, {L"commandType", 2, Condition},
                                                  {L"itemText", 3, Condition}, {L"menuSubType", 7, Condition},
                                                  {L"preferredGroupPosition", 8, Condition}};
inline constexpr RuleKey kAddItemsActions[] = {{L"menuId", 0, Number}, {L"menuName", 1, Text},
                                               {L"commandType", 2, Text}, {L"itemText", 3, Text},
                                               {L"isChecked", 4, Bool}, {L"isEnabled", 5, Bool},
                                               {L"menuSubType", 7, Text}, {L"preferredGroupPosition", 8, Text},
                                               {L"preferredItemPosition", 9, Number}};
inline constexpr RuleTable kAddItemsRules{kAddItemsConditions, kAddItemsActions};

// addUpdateMenuItems names no single qualified argument: its command IDs live
// in the caller's item records. Every record's ID below 0x1000000 gets the
// caller's plug-in ID in its top byte, written into the caller's own record;
// the caller is looked up once, and only when a record needs it. The frame
// runs this after the rule step and before the routing decision, so a dropped
// call leaves the records alone and a call that finds no target has qualified
// them all the same.
template <int ItemsArg>
struct QualifyItemRecords {
    template <class Values>
    void operator()(Values& values, facade::CallerId& caller) const
    {
        const std::shared_ptr<ShellMenuItemList>& items = std::get<ItemsArg>(values);
        if (!items) return;
        for (ShellMenuItemRecord* record : *items) {
            if (record && record->commandId < 0x1000000u) record->commandId |= caller.topByte() << 24;
        }
    }
};
}  // namespace IOrvaneShellMenuNamespace

//    method               delivery           qualified                rules
#define IORVANESHELLMENU_METHODS(M)                                                      \
    M(addUpdateMenuItem,   Routed(0, menuId), 2,                       &kAddItemRules)   \
    M(addUpdateMenuItems,  Routed(0, menuId), QualifyItemRecords<6>{}, &kAddItemsRules)  \
    M(updateMenuItem,      Routed(0, menuId), 1,                       nullptr)          \
    M(updateMenuItemText,  Routed(0, menuId), 1,                       nullptr)          \
    M(updateMenuItemState, Routed(0, menuId), 1,                       nullptr)          \
    M(removeMenuItem,      Routed(0, menuId), 1,                       nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneShellMenu, IORVANESHELLMENU_METHODS);
