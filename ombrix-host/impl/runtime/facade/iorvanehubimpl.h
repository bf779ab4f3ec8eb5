// The runtime object's IOrvaneHub: each call goes through the facade frame to
// the plug-in that owns the hub, at once, or, for hub -1, to every
// implementer through a queued event; the two taskbar-badge calls are always
// queued. addHubTab applies the UI rules first. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanehub.h"

namespace IOrvaneHubNamespace {
using facade::RuleKey;
using facade::RuleTable;
using enum facade::RuleUse;

inline constexpr RuleKey kAddHubTabConditions[] = {{L"hubType", 1, Condition}, {L"tabType", 3, Condition}};
inline constexpr RuleKey kAddHubTabActions[] = {{L"hubID", 0, Number}, {L"hubType", 1, Text},
                                                {L"tabItemID", 2, Number}, {L"tabType", 3, Text},
                                                {L"preferredPosition", 5, Number}, {L"onlyDetailView", 6, Bool}};
inline constexpr RuleTable kAddHubTabRules{kAddHubTabConditions, kAddHubTabActions};
}  // namespace IOrvaneHubNamespace

//    method                             delivery          qualified  rules
#define IORVANEHUB_METHODS(M)                                                            \
    M(addHubTab,                         Routed(0, hubID), 2,         &kAddHubTabRules)  \
    M(removeHubTab,                      Routed(0, hubID), 1,         nullptr)           \
    M(setTabStatus,                      Routed(0, hubID), 1,         nullptr)           \
    M(selectHubTab,                      Routed(0, hubID), 1,         nullptr)           \
    M(setTabReady,                       Routed(0, hubID), 1,         nullptr)           \
    M(setTabButtonCount,                 Routed(0, hubID), 1,         nullptr)           \
    M(setTabButtonInnerText,             Routed(0, hubID), 1,         nullptr)           \
    M(setTabButtonInfo,                  Routed(0, hubID), 1,         nullptr)           \
    M(setTabButtonAccText,               Routed(0, hubID), 1,         nullptr)           \
    M(registerPresenceDrawArea,          Routed(0, hubID), 1,         nullptr)           \
    M(updateSystemTrayInfo,              Routed(0, hubID), -1,        nullptr)           \
    M(setHubVisibilityState,             Routed(0, hubID), -1,        nullptr)           \
    M(addBadgeToTaskbarIcon,             Queued,           -1,        nullptr)           \
    M(removeBadgeFromTaskbarIcon,        Queued,           -1,        nullptr)           \
    M(flashTaskbarIcon,                  Routed(0, hubID), -1,        nullptr)           \
    M(nonInteractiveSessionStateChanged, Routed(0, hubID), -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneHub, IORVANEHUB_METHODS);
