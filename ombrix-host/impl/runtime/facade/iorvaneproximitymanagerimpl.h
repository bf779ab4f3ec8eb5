// The runtime object's IOrvaneProximityManager: inserts apply the UI rules
// and are queued for every implementer; removes call every implementer at
// once, inside the caller's call. The ID is qualified on both. UI thread only.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvaneproximitymanager.h"

namespace IOrvaneProximityManagerNamespace {
using facade::RuleKey;
using facade::RuleTable;
using enum facade::RuleUse;

inline constexpr RuleKey kStatusbarConditions[] = {{L"statusbarName", 2, Condition}};
inline constexpr RuleKey kStatusbarActions[] = {{L"statusbarID", 0, Number}, {L"statusbarAreaHobr", 1, Number},
                                                {L"statusbarName", 2, Text}};
inline constexpr RuleTable kStatusbarRules{kStatusbarConditions, kStatusbarActions};

inline constexpr RuleKey kNameStripConditions[] = {{L"namestripName", 2, Condition}};
inline constexpr RuleKey kNameStripActions[] = {{L"namestripID", 0, Number}, {L"namestripAreaHobr", 1, Number},
                                                {L"namestripName", 2, Text}};
inline constexpr RuleTable kNameStripRules{kNameStripConditions, kNameStripActions};
}  // namespace IOrvaneProximityManagerNamespace

//    method                    delivery   qualified  rules
#define IORVANEPROXIMITYMANAGER_METHODS(M)                               \
    M(InsertProximityStatusbar, Queued,    0,         &kStatusbarRules)  \
    M(RemoveProximityStatusbar, Broadcast, 0,         nullptr)           \
    M(InsertProximityNameStrip, Queued,    0,         &kNameStripRules)  \
    M(RemoveProximityNameStrip, Broadcast, 0,         nullptr)
OMBRIX_FACADE_MIXIN(IOrvaneProximityManager, IORVANEPROXIMITYMANAGER_METHODS);
