// The runtime object's IOrvaneToolbar: every call goes through the facade
// frame to the plug-in that owns the toolbar, or, for toolbar -1, to every
// implementer through a queued event. addToolbarButton, updateToolbarButton
// and addToolbarStatusArea apply the UI rules first. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanetoolbar.h"

class IOrvaneToolbarImpl : public IOrvaneToolbar, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneToolbar;
    static constexpr const IID& iid = IID_IOrvaneToolbar;

    explicit IOrvaneToolbarImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE addToolbarButton(uint32_t toolbarId, const wchar_t* toolbarType, uint32_t commandId,
                                               intptr_t value, const wchar_t* commandMetadata,
                                               ToolbarButtonDescriptor descriptor, std::shared_ptr<void> data,
                                               int32_t preferredPosition, int32_t buttonTemplate) override;
    HRESULT STDMETHODCALLTYPE updateToolbarButton(uint32_t toolbarId, uint32_t commandId, const wchar_t* tooltipText,
                                                  int32_t remoteResId, intptr_t value, bool isChecked, bool isEnabled,
                                                  const wchar_t* titleText, intptr_t value2,
                                                  std::shared_ptr<void> data) override;
    HRESULT STDMETHODCALLTYPE updateToolbarButtonTextFields(uint32_t toolbarId, uint32_t commandId,
                                                            const wchar_t* text1, const wchar_t* text2) override;
    HRESULT STDMETHODCALLTYPE updateToolbarButtonImage(uint32_t toolbarId, uint32_t commandId, intptr_t value1,
                                                       intptr_t value2, intptr_t value3, intptr_t value4) override;
    HRESULT STDMETHODCALLTYPE updateToolbarButtonState(uint32_t toolbarId, uint32_t commandId, bool flag1,
                                                       bool flag2) override;
    HRESULT STDMETHODCALLTYPE removeToolbarButton(uint32_t toolbarId, uint32_t commandId) override;
    HRESULT STDMETHODCALLTYPE setToolbarButtonFocus(uint32_t toolbarId, uint32_t commandId, bool focus) override;
    HRESULT STDMETHODCALLTYPE setToolbarButtonPriority(uint32_t toolbarId, uint32_t commandId,
                                                       intptr_t value) override;
    HRESULT STDMETHODCALLTYPE addToolbarStatusArea(uint32_t toolbarId, const wchar_t* toolbarType,
                                                   uint32_t statusAreaId, const wchar_t* statusAreaMetadata,
                                                   intptr_t value) override;
    HRESULT STDMETHODCALLTYPE removeToolbarStatusArea(uint32_t toolbarId, uint32_t statusAreaId) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneToolbarImpl() = default;
};

// The method table: one line per method. The event classes
// (IOrvaneToolbarNamespace::addToolbarButtonEvent, ...) are aliases of the
// engine's one event template.
namespace IOrvaneToolbarNamespace {
using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;

OMBRIX_FACADE_INTERFACE(IOrvaneToolbar, "ombrix-host/impl/facade/iorvanetoolbarimpl");

inline constexpr RuleKey kAddButtonConditions[] = {{L"toolbarType", 1, RuleUse::Condition},
                                            {L"commandMetadata", 4, RuleUse::Condition}};
inline constexpr RuleKey kAddButtonActions[] = {{L"toolbarId", 0, RuleUse::Number},         {L"toolbarType", 1, RuleUse::Text},
                                         {L"commandId", 2, RuleUse::Number},         {L"commandMetadata", 4, RuleUse::Text},
                                         {L"preferredPosition", 7, RuleUse::Number}, {L"buttonTemplate", 8, RuleUse::Number}};
inline constexpr RuleTable kAddButtonRules{kAddButtonConditions, kAddButtonActions};

inline constexpr RuleKey kUpdateButtonConditions[] = {{L"tooltipText", 2, RuleUse::Condition},
                                               {L"titleText", 7, RuleUse::Condition}};
inline constexpr RuleKey kUpdateButtonActions[] = {{L"toolbarId", 0, RuleUse::Number},   {L"commandId", 1, RuleUse::Number},
                                            {L"tooltipText", 2, RuleUse::Text},   {L"remoteResId", 3, RuleUse::Number},
                                            {L"isChecked", 5, RuleUse::Bool},     {L"isEnabled", 6, RuleUse::Bool},
                                            {L"titleText", 7, RuleUse::Text}};
inline constexpr RuleTable kUpdateButtonRules{kUpdateButtonConditions, kUpdateButtonActions};

inline constexpr RuleKey kStatusAreaConditions[] = {{L"toolbarType", 1, RuleUse::Condition},
                                             {L"statusAreaMetadata", 3, RuleUse::Condition}};
inline constexpr RuleKey kStatusAreaActions[] = {{L"toolbarId", 0, RuleUse::Number},
                                          {L"toolbarType", 1, RuleUse::Text},
                                          {L"statusAreaId", 2, RuleUse::Number},
                                          {L"statusAreaMetadata", 3, RuleUse::Text}};
inline constexpr RuleTable kStatusAreaRules{kStatusAreaConditions, kStatusAreaActions};

//                   method                         routing   name        qualified  rules
OMBRIX_FACADE_ROUTED(addToolbarButton,              0,        toolbarId,  2,         &kAddButtonRules);
OMBRIX_FACADE_ROUTED(updateToolbarButton,           0,        toolbarId,  1,         &kUpdateButtonRules);
OMBRIX_FACADE_ROUTED(updateToolbarButtonTextFields, 0,        toolbarId,  1,         nullptr);
OMBRIX_FACADE_ROUTED(updateToolbarButtonImage,      0,        toolbarId,  1,         nullptr);
OMBRIX_FACADE_ROUTED(updateToolbarButtonState,      0,        toolbarId,  1,         nullptr);
OMBRIX_FACADE_ROUTED(removeToolbarButton,           0,        toolbarId,  1,         nullptr);
OMBRIX_FACADE_ROUTED(setToolbarButtonFocus,         0,        toolbarId,  1,         nullptr);
OMBRIX_FACADE_ROUTED(setToolbarButtonPriority,      0,        toolbarId,  1,         nullptr);
OMBRIX_FACADE_ROUTED(addToolbarStatusArea,          0,        toolbarId,  2,         &kStatusAreaRules);
OMBRIX_FACADE_ROUTED(removeToolbarStatusArea,       0,        toolbarId,  1,         nullptr);
}  // namespace IOrvaneToolbarNamespace
