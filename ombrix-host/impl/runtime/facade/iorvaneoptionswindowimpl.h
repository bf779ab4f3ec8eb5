// The runtime object's IOrvaneOptionsWindow: no request is addressed to one
// plug-in and nothing is qualified. unRegisterTab reaches every implementer at
// once, inside the caller's call; every other request is queued for every
// implementer. registerTab applies the UI rules first. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneoptionswindow.h"

namespace IOrvaneOptionsWindowNamespace {
using facade::RuleKey;
using facade::RuleTable;
using enum facade::RuleUse;

inline constexpr RuleKey kRegisterTabConditions[] = {{L"id", 0, Condition}, {L"name", 1, Condition}};
inline constexpr RuleKey kRegisterTabActions[] = {{L"id", 0, Text}, {L"name", 1, Text}};
inline constexpr RuleTable kRegisterTabRules{kRegisterTabConditions, kRegisterTabActions};
}  // namespace IOrvaneOptionsWindowNamespace

//    method           delivery   qualified  rules
#define IORVANEOPTIONSWINDOW_METHODS(M)                           \
    M(registerTab,     Queued,    -1,        &kRegisterTabRules)  \
    M(unRegisterTab,   Broadcast, -1,        nullptr)             \
    M(setOKEnabled,    Queued,    -1,        nullptr)             \
    M(tabModified,     Queued,    -1,        nullptr)             \
    M(tabUnModified,   Queued,    -1,        nullptr)             \
    M(tabEnabled,      Queued,    -1,        nullptr)             \
    M(tabDisabled,     Queued,    -1,        nullptr)             \
    M(openWindowAtTab, Queued,    -1,        nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneOptionsWindow, IORVANEOPTIONSWINDOW_METHODS);
