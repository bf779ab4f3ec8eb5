// The runtime object's IOrvaneProximityManager: inserts apply the UI rules
// and are queued for every implementer; removes call every implementer at
// once, inside the caller's call. The ID is qualified on both. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneproximitymanager.h"

class IOrvaneProximityManagerImpl : public IOrvaneProximityManager, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneProximityManager;
    static constexpr const IID& iid = IID_IOrvaneProximityManager;

    explicit IOrvaneProximityManagerImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE InsertProximityStatusbar(uint32_t statusbarID, intptr_t statusbarAreaHobr,
                                                       const wchar_t* statusbarName) override;
    HRESULT STDMETHODCALLTYPE RemoveProximityStatusbar(uint32_t statusbarID) override;
    HRESULT STDMETHODCALLTYPE InsertProximityNameStrip(uint32_t namestripID, intptr_t namestripAreaHobr,
                                                       const wchar_t* namestripName) override;
    HRESULT STDMETHODCALLTYPE RemoveProximityNameStrip(uint32_t namestripID) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneProximityManagerImpl() = default;
};

// The method table. The event classes of the two inserts
// (IOrvaneProximityManagerNamespace::InsertProximityStatusbarEvent, ...) are
// aliases of the engine's one event template; the removes have none.
namespace IOrvaneProximityManagerNamespace {
using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;

OMBRIX_FACADE_INTERFACE(IOrvaneProximityManager, "ombrix-host/impl/facade/iorvaneproximitymanagerimpl");

inline constexpr RuleKey kStatusbarConditions[] = {{L"statusbarName", 2, RuleUse::Condition}};
inline constexpr RuleKey kStatusbarActions[] = {{L"statusbarID", 0, RuleUse::Number},
                                                {L"statusbarAreaHobr", 1, RuleUse::Number},
                                                {L"statusbarName", 2, RuleUse::Text}};
inline constexpr RuleTable kStatusbarRules{kStatusbarConditions, kStatusbarActions};

inline constexpr RuleKey kNameStripConditions[] = {{L"namestripName", 2, RuleUse::Condition}};
inline constexpr RuleKey kNameStripActions[] = {{L"namestripID", 0, RuleUse::Number},
                                                {L"namestripAreaHobr", 1, RuleUse::Number},
                                                {L"namestripName", 2, RuleUse::Text}};
inline constexpr RuleTable kNameStripRules{kNameStripConditions, kNameStripActions};

//                      method                    qualified  rules
OMBRIX_FACADE_QUEUED(   InsertProximityStatusbar, 0,         &kStatusbarRules);
OMBRIX_FACADE_BROADCAST(RemoveProximityStatusbar, 0,         nullptr);
OMBRIX_FACADE_QUEUED(   InsertProximityNameStrip, 0,         &kNameStripRules);
OMBRIX_FACADE_BROADCAST(RemoveProximityNameStrip, 0,         nullptr);
}  // namespace IOrvaneProximityManagerNamespace
