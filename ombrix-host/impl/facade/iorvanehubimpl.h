// The runtime object's IOrvaneHub: each call goes through the facade frame to
// the plug-in that owns the hub, at once, or, for hub -1, to every
// implementer through a queued event; the two taskbar-badge calls are always
// queued. addHubTab applies the UI rules first. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanehub.h"

// Forwards hub commands to the engine; the specs in the table below decide routing, ID
// qualification and rules. It stays abstract until a derived object supplies getRuntime. The
// parameter order of each method is part of the contract with the table, which refers to arguments
// by number, so a signature change must be carried into the table line and the forwarding body.
class IOrvaneHubImpl : public IOrvaneHub, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneHub;
    static constexpr const IID& iid = IID_IOrvaneHub;

    // Gives this mixin its own copy of the facade data, since FacadeMixinData is a plain,
    // non-virtual base.
    explicit IOrvaneHubImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    // Positions count from 0: hubID 0, hubType 1, tabItemID 2, tabType 3, descriptor 4,
    // preferredPosition 5 and onlyDetailView 6. The rule keys below use these numbers.
    HRESULT STDMETHODCALLTYPE addHubTab(uint32_t hubID, const wchar_t* hubType, uint32_t tabItemID,
                                        const wchar_t* tabType, HubTabDescriptor descriptor, int32_t preferredPosition,
                                        bool onlyDetailView) override;
    HRESULT STDMETHODCALLTYPE removeHubTab(uint32_t hubID, uint32_t tabItemID) override;
    HRESULT STDMETHODCALLTYPE setTabStatus(uint32_t hubID, uint32_t tabItemID, int32_t status) override;
    HRESULT STDMETHODCALLTYPE selectHubTab(uint32_t hubID, uint32_t tabItemID, bool flag1, bool flag2) override;
    HRESULT STDMETHODCALLTYPE setTabReady(uint32_t hubID, uint32_t tabItemID) override;
    HRESULT STDMETHODCALLTYPE setTabButtonCount(uint32_t hubID, uint32_t tabItemID, int32_t count) override;
    HRESULT STDMETHODCALLTYPE setTabButtonInnerText(uint32_t hubID, uint32_t tabItemID,
                                                    const wchar_t* innerText) override;
    HRESULT STDMETHODCALLTYPE setTabButtonInfo(uint32_t hubID, uint32_t tabItemID, const wchar_t* text,
                                               const wchar_t* text2, intptr_t value, intptr_t value2) override;
    HRESULT STDMETHODCALLTYPE setTabButtonAccText(uint32_t hubID, uint32_t tabItemID, const wchar_t* accText) override;
    HRESULT STDMETHODCALLTYPE registerPresenceDrawArea(uint32_t hubID, uint32_t presenceAreaID) override;
    HRESULT STDMETHODCALLTYPE updateSystemTrayInfo(uint32_t hubID, const wchar_t* text, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE setHubVisibilityState(uint32_t hubID, int32_t state) override;
    HRESULT STDMETHODCALLTYPE addBadgeToTaskbarIcon(intptr_t value, intptr_t value2, intptr_t value3,
                                                    intptr_t value4) override;
    HRESULT STDMETHODCALLTYPE removeBadgeFromTaskbarIcon(intptr_t value) override;
    HRESULT STDMETHODCALLTYPE flashTaskbarIcon(uint32_t hubID) override;
    HRESULT STDMETHODCALLTYPE nonInteractiveSessionStateChanged(uint32_t hubID, const wchar_t* text,
                                                                bool flag) override;

    // Left to the complete object, where a single override satisfies every mixin that declares it.
    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    // Protected to keep outside code from deleting the object through a pointer to this mixin.
    ~IOrvaneHubImpl() = default;
};

// The method table: one line per method. The event classes
// (IOrvaneHubNamespace::addHubTabEvent, ...) are aliases of the engine's one
// event template.
namespace IOrvaneHubNamespace {
using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;

OMBRIX_FACADE_INTERFACE(IOrvaneHub, "ombrix-host/impl/facade/iorvanehubimpl");

// The arguments a rule can be conditioned on. Each entry gives the key's name, the argument's
// position and its use; both positions here hold strings.
inline constexpr RuleKey kAddHubTabConditions[] = {{L"hubType", 1, RuleUse::Condition},
                                                   {L"tabType", 3, RuleUse::Condition}};
// The arguments offered to a rule's actions. The use must fit the parameter's type: Number for the
// integers, Text for the wide strings, Bool for the flag. The descriptor at position 4 has no key,
// so the numbers jump from 3 to 5; they are argument positions, not a running count. hubType and
// tabType appear here as well as among the conditions.
inline constexpr RuleKey kAddHubTabActions[] = {{L"hubID", 0, RuleUse::Number},
                                                {L"hubType", 1, RuleUse::Text},
                                                {L"tabItemID", 2, RuleUse::Number},
                                                {L"tabType", 3, RuleUse::Text},
                                                {L"preferredPosition", 5, RuleUse::Number},
                                                {L"onlyDetailView", 6, RuleUse::Bool}};
// The addHubTab line takes this object's address, so it must be declared first and outlive the
// calls; as an inline constant at namespace scope it does both, with one object for the whole
// program.
inline constexpr RuleTable kAddHubTabRules{kAddHubTabConditions, kAddHubTabActions};

//                   method                              routing  name   qualified  rules
OMBRIX_FACADE_ROUTED(addHubTab,                          0,       hubID, 2,         &kAddHubTabRules);
// Routing 0 sends the call to the hub's owner and qualified 1 marks tabItemID. If plug-in 5
// removes its tab 4 from hub 0x02000009, plug-in 2 is called with hub 9 and tab 0x05000004.
OMBRIX_FACADE_ROUTED(removeHubTab,                       0,       hubID, 1,         nullptr);
OMBRIX_FACADE_ROUTED(setTabStatus,                       0,       hubID, 1,         nullptr);
OMBRIX_FACADE_ROUTED(selectHubTab,                       0,       hubID, 1,         nullptr);
OMBRIX_FACADE_ROUTED(setTabReady,                        0,       hubID, 1,         nullptr);
OMBRIX_FACADE_ROUTED(setTabButtonCount,                  0,       hubID, 1,         nullptr);
OMBRIX_FACADE_ROUTED(setTabButtonInnerText,              0,       hubID, 1,         nullptr);
OMBRIX_FACADE_ROUTED(setTabButtonInfo,                   0,       hubID, 1,         nullptr);
OMBRIX_FACADE_ROUTED(setTabButtonAccText,                0,       hubID, 1,         nullptr);
// The qualified argument is presenceAreaID here, at the same position as tabItemID in the lines
// above.
OMBRIX_FACADE_ROUTED(registerPresenceDrawArea,           0,       hubID, 1,         nullptr);
// The hub is the only ID among these arguments, so nothing is qualified, but the call is still
// routed by it.
OMBRIX_FACADE_ROUTED(updateSystemTrayInfo,               0,       hubID, -1,        nullptr);
OMBRIX_FACADE_ROUTED(setHubVisibilityState,              0,       hubID, -1,        nullptr);
// The QUEUED lines have no routing or name column; the gap only keeps the later columns aligned.
OMBRIX_FACADE_QUEUED(addBadgeToTaskbarIcon,                              -1,        nullptr);
OMBRIX_FACADE_QUEUED(removeBadgeFromTaskbarIcon,                         -1,        nullptr);
OMBRIX_FACADE_ROUTED(flashTaskbarIcon,                   0,       hubID, -1,        nullptr);
// Routed by hubID like the others, with -1 because the text and the flag are not IDs to qualify.
OMBRIX_FACADE_ROUTED(nonInteractiveSessionStateChanged,  0,       hubID, -1,        nullptr);
}  // namespace IOrvaneHubNamespace
