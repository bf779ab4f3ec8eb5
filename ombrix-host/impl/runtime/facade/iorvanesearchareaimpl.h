// The runtime object's IOrvaneSearchArea: RemoveSearchBox and
// HideSearchOverlay call every implementer at once, inside the call; every
// other call is queued for every implementer. The search area ID is
// qualified with the caller's plug-in ID and never routes. InsertSearchBox
// applies the UI rules first. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanesearcharea.h"

namespace IOrvaneSearchAreaNamespace {
using facade::RuleKey;
using facade::RuleTable;
using enum facade::RuleUse;

inline constexpr RuleKey kInsertSearchBoxConditions[] = {{L"searchAreaName", 2, Condition},
                                                         {L"searchBoxPromptText", 3, Condition},
                                                         {L"buttonTypes", 7, Condition}};
inline constexpr RuleKey kInsertSearchBoxActions[] = {{L"searchAreaID", 0, Number}, {L"searchAreaHWND", 1, Number},
                                                      {L"searchAreaName", 2, Text}, {L"searchBoxPromptText", 3, Text},
                                                      {L"setFocus", 5, Bool}, {L"buttonTypes", 7, Text},
                                                      {L"searchResultView", 8, Number}, {L"searchCiOnly", 9, Bool}};
inline constexpr RuleTable kInsertSearchBoxRules{kInsertSearchBoxConditions, kInsertSearchBoxActions};
}  // namespace IOrvaneSearchAreaNamespace

//    method                     delivery   qualified  rules
#define IORVANESEARCHAREA_METHODS(M)                                            \
    M(InsertSearchBox,           Queued,    0,         &kInsertSearchBoxRules)  \
    M(RemoveSearchBox,           Broadcast, 0,         nullptr)                 \
    M(HideSearchOverlay,         Broadcast, 0,         nullptr)                 \
    M(PopulateSearchBox,         Queued,    0,         nullptr)                 \
    M(SetSearchBoxFocus,         Queued,    0,         nullptr)                 \
    M(SetSearchBoxPromptText,    Queued,    0,         nullptr)                 \
    M(SetSearchOverlayOffset,    Queued,    0,         nullptr)                 \
    M(EnableSearchBox,           Queued,    0,         nullptr)                 \
    M(AddSearchOverlayButton,    Queued,    0,         nullptr)                 \
    M(RemoveSearchOverlayButton, Queued,    0,         nullptr)                 \
    M(EnableCallButton,          Queued,    -1,        nullptr)                 \
    M(DisableCallButton,         Queued,    -1,        nullptr)                 \
    M(EnableCallCapability,      Queued,    -1,        nullptr)                 \
    M(DisableCallCapability,     Queued,    -1,        nullptr)                 \
    M(DoDefaultAction,           Queued,    0,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneSearchArea, IORVANESEARCHAREA_METHODS);
