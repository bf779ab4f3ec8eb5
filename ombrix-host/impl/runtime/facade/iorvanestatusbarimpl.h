// The runtime object's IOrvaneStatusbar: every call goes through the facade
// frame to the plug-in that owns the status bar, or, for status bar -1, to
// every implementer through a queued event. registerStatusBarPane applies the
// UI rules first. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanestatusbar.h"

namespace IOrvaneStatusbarNamespace {
using facade::RuleKey;
using facade::RuleTable;
using enum facade::RuleUse;

inline constexpr RuleKey kRegisterPaneConditions[] = {{L"buttonMetadata", 2, Condition}};
inline constexpr RuleKey kRegisterPaneActions[] = {{L"statusBarId", 0, Number}, {L"paneId", 1, Number},
                                                   {L"buttonMetadata", 2, Text}, {L"isMasterPane", 3, Bool}};
inline constexpr RuleTable kRegisterPaneRules{kRegisterPaneConditions, kRegisterPaneActions};
}  // namespace IOrvaneStatusbarNamespace

//    method                 delivery                qualified  rules
#define IORVANESTATUSBAR_METHODS(M)                                                   \
    M(registerStatusBarPane, Routed(0, statusBarId), 1,         &kRegisterPaneRules)  \
    M(removeStatusBarPane,   Routed(0, statusBarId), 1,         nullptr)              \
    M(showStatusBarProgress, Routed(0, statusBarId), 1,         nullptr)              \
    M(hideStatusBarProgress, Routed(0, statusBarId), 1,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneStatusbar, IORVANESTATUSBAR_METHODS);
