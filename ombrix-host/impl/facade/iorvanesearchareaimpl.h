// The runtime object's IOrvaneSearchArea: RemoveSearchBox and
// HideSearchOverlay call every implementer at once, inside the call; every
// other call is queued for every implementer. The search area ID is
// qualified with the caller's plug-in ID and never routes. InsertSearchBox
// applies the UI rules first. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanesearcharea.h"

// Lets a plug-in place and control search boxes that other plug-ins implement. A call made on this
// interface goes through the engine with the spec of its method, and the table at the end of the
// file fixes its delivery, its qualified argument and its rules. The ID qualified here is the one
// IOrvaneSearchAreaEventsImpl later routes on, so the two tables depend on each other: with the
// qualification gone, a report about the box could no longer find its plug-in. The deriving
// runtime object supplies getRuntime and the FacadeMixinData.
class IOrvaneSearchAreaImpl : public IOrvaneSearchArea, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneSearchArea;
    static constexpr const IID& iid = IID_IOrvaneSearchArea;

    explicit IOrvaneSearchAreaImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE InsertSearchBox(uint32_t searchAreaID, intptr_t searchAreaHWND,
                                              const wchar_t* searchAreaName, const wchar_t* searchBoxPromptText,
                                              intptr_t value, bool setFocus, std::shared_ptr<void> payload,
                                              const wchar_t* buttonTypes, int32_t searchResultView,
                                              bool searchCiOnly) override;
    HRESULT STDMETHODCALLTYPE RemoveSearchBox(uint32_t searchAreaID) override;
    HRESULT STDMETHODCALLTYPE HideSearchOverlay(uint32_t searchAreaID) override;
    HRESULT STDMETHODCALLTYPE PopulateSearchBox(uint32_t searchAreaID, std::shared_ptr<void> payload) override;
    HRESULT STDMETHODCALLTYPE SetSearchBoxFocus(uint32_t searchAreaID, bool flag) override;
    HRESULT STDMETHODCALLTYPE SetSearchBoxPromptText(uint32_t searchAreaID, const wchar_t* text,
                                                     std::string narrowText) override;
    HRESULT STDMETHODCALLTYPE SetSearchOverlayOffset(uint32_t searchAreaID, intptr_t value, intptr_t value2,
                                                     intptr_t value3, intptr_t value4) override;
    HRESULT STDMETHODCALLTYPE EnableSearchBox(uint32_t searchAreaID, bool flag) override;
    HRESULT STDMETHODCALLTYPE AddSearchOverlayButton(uint32_t searchAreaID, intptr_t value, const wchar_t* text,
                                                     const wchar_t* text2, intptr_t value2,
                                                     const wchar_t* text3) override;
    HRESULT STDMETHODCALLTYPE RemoveSearchOverlayButton(uint32_t searchAreaID, intptr_t value) override;
    HRESULT STDMETHODCALLTYPE EnableCallButton() override;
    HRESULT STDMETHODCALLTYPE DisableCallButton() override;
    HRESULT STDMETHODCALLTYPE EnableCallCapability() override;
    HRESULT STDMETHODCALLTYPE DisableCallCapability() override;
    HRESULT STDMETHODCALLTYPE DoDefaultAction(uint32_t searchAreaID, std::shared_ptr<void> payload) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    // Protected, so an interface user holding this type cannot delete the runtime object through
    // it.
    ~IOrvaneSearchAreaImpl() = default;
};

// The method table: one line per method. The event classes
// (IOrvaneSearchAreaNamespace::InsertSearchBoxEvent, ...) are aliases of the
// engine's one event template; the two broadcasts have none.
namespace IOrvaneSearchAreaNamespace {
using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;

OMBRIX_FACADE_INTERFACE(IOrvaneSearchArea, "ombrix-host/impl/facade/iorvanesearchareaimpl");

// The arguments a rule can be matched on, each with the attribute name used in the rule and the
// argument's zero-based position. A wrong number would compare the wrong argument. These are text
// arguments only: a rule cannot be matched on the search area ID, the window handle or the flags.
inline constexpr RuleKey kInsertSearchBoxConditions[] = {{L"searchAreaName", 2, RuleUse::Condition},
                                                         {L"searchBoxPromptText", 3, RuleUse::Condition},
                                                         {L"buttonTypes", 7, RuleUse::Condition}};
// The arguments a rule can override. The position skips 4 (value) and 6 (payload), so no rule can
// change those two. Counting from searchAreaID as 0, setFocus comes sixth and so has position 5.
// The last field must suit the parameter's type: Number serves uint32_t, intptr_t and int32_t
// alike, Bool the flags, and Text the wide strings. A new parameter in the middle of
// InsertSearchBox shifts the positions after it in both arrays.
inline constexpr RuleKey kInsertSearchBoxActions[] = {{L"searchAreaID", 0, RuleUse::Number},
                                                      {L"searchAreaHWND", 1, RuleUse::Number},
                                                      {L"searchAreaName", 2, RuleUse::Text},
                                                      {L"searchBoxPromptText", 3, RuleUse::Text},
                                                      {L"setFocus", 5, RuleUse::Bool},
                                                      {L"buttonTypes", 7, RuleUse::Text},
                                                      {L"searchResultView", 8, RuleUse::Number},
                                                      {L"searchCiOnly", 9, RuleUse::Bool}};
// Conditions come first and actions second. Both arrays have the same element type, so keep to
// this order when editing.
inline constexpr RuleTable kInsertSearchBoxRules{kInsertSearchBoxConditions, kInsertSearchBoxActions};

//                      method                     qualified  rules
OMBRIX_FACADE_QUEUED(   InsertSearchBox,           0,         &kInsertSearchBoxRules);
// These two rows are the calls that finish inside the caller's call. Making them queued would let
// RemoveSearchBox return while implementers still had the box.
OMBRIX_FACADE_BROADCAST(RemoveSearchBox,           0,         nullptr);
OMBRIX_FACADE_BROADCAST(HideSearchOverlay,         0,         nullptr);
OMBRIX_FACADE_QUEUED(   PopulateSearchBox,         0,         nullptr);
OMBRIX_FACADE_QUEUED(   SetSearchBoxFocus,         0,         nullptr);
OMBRIX_FACADE_QUEUED(   SetSearchBoxPromptText,    0,         nullptr);
OMBRIX_FACADE_QUEUED(   SetSearchOverlayOffset,    0,         nullptr);
OMBRIX_FACADE_QUEUED(   EnableSearchBox,           0,         nullptr);
OMBRIX_FACADE_QUEUED(   AddSearchOverlayButton,    0,         nullptr);
OMBRIX_FACADE_QUEUED(   RemoveSearchOverlayButton, 0,         nullptr);
// Qualified is -1 in this row and the three after it because these methods take no arguments. They
// name no search area, so implementers learn only that the button or capability was switched.
OMBRIX_FACADE_QUEUED(   EnableCallButton,          -1,        nullptr);
OMBRIX_FACADE_QUEUED(   DisableCallButton,         -1,        nullptr);
OMBRIX_FACADE_QUEUED(   EnableCallCapability,      -1,        nullptr);
OMBRIX_FACADE_QUEUED(   DisableCallCapability,     -1,        nullptr);
OMBRIX_FACADE_QUEUED(   DoDefaultAction,           0,         nullptr);
}  // namespace IOrvaneSearchAreaNamespace
