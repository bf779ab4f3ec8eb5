// The runtime object's IOrvaneShellMenu: every call goes through the facade
// frame to the plug-in that owns the menu, or, for menu -1, to every
// implementer through a queued event. addUpdateMenuItem and
// addUpdateMenuItems apply the UI rules first. addUpdateMenuItems qualifies
// the command IDs inside the caller's item records, in place, and passes the
// one shared list on: it never copies the list or its records. UI thread only.
#pragma once

#include <memory>

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvaneshellmenu.h"

class IOrvaneShellMenuImpl : public IOrvaneShellMenu, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneShellMenu;
    static constexpr const IID& iid = IID_IOrvaneShellMenu;

    explicit IOrvaneShellMenuImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE addUpdateMenuItem(uint32_t menuId, const wchar_t* menuName, uint32_t commandId,
                                                const wchar_t* commandType, const wchar_t* itemText, bool isChecked,
                                                bool isEnabled, const wchar_t* menuSubType,
                                                const wchar_t* preferredGroupPosition,
                                                int32_t preferredItemPosition) override;
    HRESULT STDMETHODCALLTYPE addUpdateMenuItems(uint32_t menuId, const wchar_t* menuName, const wchar_t* commandType,
                                                 const wchar_t* itemText, bool isChecked, bool isEnabled,
                                                 std::shared_ptr<ShellMenuItemList> items, const wchar_t* menuSubType,
                                                 const wchar_t* preferredGroupPosition,
                                                 int32_t preferredItemPosition) override;
    HRESULT STDMETHODCALLTYPE updateMenuItem(uint32_t menuId, uint32_t commandId, const wchar_t* text, bool flag1,
                                             bool flag2) override;
    HRESULT STDMETHODCALLTYPE updateMenuItemText(uint32_t menuId, uint32_t commandId, const wchar_t* text) override;
    HRESULT STDMETHODCALLTYPE updateMenuItemState(uint32_t menuId, uint32_t commandId, bool flag1,
                                                  bool flag2) override;
    HRESULT STDMETHODCALLTYPE removeMenuItem(uint32_t menuId, uint32_t commandId) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    ~IOrvaneShellMenuImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
namespace IOrvaneShellMenuNamespace {
using facade::RuleKey;
using facade::RuleTable;
using facade::RuleUse;

OMBRIX_FACADE_INTERFACE(IOrvaneShellMenu, "ombrix-host/impl/facade/iorvaneshellmenuimpl");

inline constexpr RuleKey kAddItemConditions[] = {
    {L"menuName", 1, RuleUse::Condition},    {L"commandType", 3, RuleUse::Condition},
    {L"itemText", 4, RuleUse::Condition},    {L"menuSubType", 7, RuleUse::Condition},
    {L"preferredGroupPosition", 8, RuleUse::Condition}};
inline constexpr RuleKey kAddItemActions[] = {
    {L"menuId", 0, RuleUse::Number},       {L"menuName", 1, RuleUse::Text},
    {L"commandId", 2, RuleUse::Number},    {L"commandType", 3, RuleUse::Text},
    {L"itemText", 4, RuleUse::Text},       {L"isChecked", 5, RuleUse::Bool},
    {L"isEnabled", 6, RuleUse::Bool},      {L"menuSubType", 7, RuleUse::Text},
    {L"preferredGroupPosition", 8, RuleUse::Text}, {L"preferredItemPosition", 9, RuleUse::Number}};
inline constexpr RuleTable kAddItemRules{kAddItemConditions, kAddItemActions};

// The list's command IDs are neither compared nor overridden: a commandId
// attribute in a rule for addUpdateMenuItems names no key and is ignored.
inline constexpr RuleKey kAddItemsConditions[] = {
    {L"menuName", 1, RuleUse::Condition},    {L"commandType", 2, RuleUse::Condition},
    {L"itemText", 3, RuleUse::Condition},    {L"menuSubType", 7, RuleUse::Condition},
    {L"preferredGroupPosition", 8, RuleUse::Condition}};
inline constexpr RuleKey kAddItemsActions[] = {
    {L"menuId", 0, RuleUse::Number},       {L"menuName", 1, RuleUse::Text},
    {L"commandType", 2, RuleUse::Text},    {L"itemText", 3, RuleUse::Text},
    {L"isChecked", 4, RuleUse::Bool},      {L"isEnabled", 5, RuleUse::Bool},
    {L"menuSubType", 7, RuleUse::Text},    {L"preferredGroupPosition", 8, RuleUse::Text},
    {L"preferredItemPosition", 9, RuleUse::Number}};
inline constexpr RuleTable kAddItemsRules{kAddItemsConditions, kAddItemsActions};

//                   method               routing  name    qualified  rules
OMBRIX_FACADE_ROUTED(addUpdateMenuItem,   0,       menuId, 2,         &kAddItemRules);
OMBRIX_FACADE_ROUTED(updateMenuItem,      0,       menuId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(updateMenuItemText,  0,       menuId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(updateMenuItemState, 0,       menuId, 1,         nullptr);
OMBRIX_FACADE_ROUTED(removeMenuItem,      0,       menuId, 1,         nullptr);

// addUpdateMenuItems: routed by menuId like the others, with no single
// qualified argument; its qualification is the item list's (qualifyMore),
// which the frame runs after the rule step and before the routing decision,
// so a dropped call leaves the records alone and a call that finds no target
// has qualified them all the same.
struct addUpdateMenuItemsSpec {
    using Facade = FacadeTraits;
    static constexpr auto method = &IOrvaneShellMenu::addUpdateMenuItems;
    static constexpr const char* name = "addUpdateMenuItems";
    static constexpr const wchar_t* ruleName = L"addUpdateMenuItems";
    static constexpr ::facade::Delivery delivery = ::facade::Delivery::Routed;
    static constexpr int routeArg = 0;
    static constexpr const char* routeName = "menuId";
    static constexpr int qualifiedArg = -1;
    static constexpr const ::facade::RuleTable* rules = &kAddItemsRules;
    static constexpr bool hasRules = true;
    static constexpr int itemsArg = 6;

    // Every record's command ID below 0x1000000 gets the caller's plug-in ID
    // in its top byte, written into the caller's own record; the caller is
    // looked up once, and only when a record needs it.
    template <class Values>
    static void qualifyMore(Values& values, ::facade::CallerId& caller)
    {
        const std::shared_ptr<ShellMenuItemList>& items = std::get<itemsArg>(values);
        if (!items) return;
        for (ShellMenuItemRecord* record : *items) {
            if (record && record->commandId < 0x1000000u) record->commandId |= caller.topByte() << 24;
        }
    }
};
using addUpdateMenuItemsEvent = ::facade::FacadeEvent<addUpdateMenuItemsSpec>;
}  // namespace IOrvaneShellMenuNamespace
