// IOrvaneShellMenu and IOrvaneShellMenuEvents through the real runtime object
// and real plug-in libraries: every method's delivery and values, the item
// list qualified in place and shared, and the rule keys of addUpdateMenuItem
// and addUpdateMenuItems.
#include "facadeharness.h"
#include "ombrix/iorvaneshellmenu.h"
#include "ombrix/iorvaneshellmenuevents.h"

namespace {

using namespace facade_test;

// An item list that owns its records, as the SDK asks: they are freed with
// the list, whoever lets go of it last.
std::shared_ptr<ShellMenuItemList> makeItems(std::initializer_list<uint32_t> commandIds, bool withNullEntry = false)
{
    auto* list = new ShellMenuItemList;
    for (uint32_t commandId : commandIds) list->push_back(new ShellMenuItemRecord{commandId});
    if (withNullEntry) list->push_back(nullptr);
    return std::shared_ptr<ShellMenuItemList>(list, [](ShellMenuItemList* doomed) {
        for (ShellMenuItemRecord* record : *doomed) delete record;
        delete doomed;
    });
}

// The list as every receiver must see it: the caller's own list, its records
// holding `commandIds` (IDs or "null").
std::string listOf(const std::shared_ptr<ShellMenuItemList>& list, std::initializer_list<std::string> commandIds)
{
    std::string out = "list" + facade_recorder::address(list.get()) + "[";
    for (const auto& commandId : commandIds) out += (out.back() == '[' ? "" : ",") + commandId;
    return out + "]";
}

std::string join(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : ",") + part;
    return out;
}

const char* const kImpl = "IOrvaneShellMenuImpl";
const char* const kFile = "iorvaneshellmenuimpl";

TEST_F(Facades, ShellMenuMethods)
{
    std::vector<Row> rows;
    auto add = [&](std::vector<Row> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    add(routedRows(
        "addUpdateMenuItem", "menuId",
        [&](uint32_t r) {
            return Args{id(r), L"File", id(9), L"command", L"Open", true, false, L"sub", L"top", n(4)};
        },
        [&](uint32_t r) {
            return Args{id(r), L"File", id(qa(9)), L"command", L"Open", true, false, L"sub", L"top", n(4)};
        }));
    // The records are qualified in the caller's own list, which every
    // receiver shares; each call has a list of its own.
    std::vector<std::shared_ptr<ShellMenuItemList>> lists;
    add(routedRows(
        "addUpdateMenuItems", "menuId",
        [&](uint32_t r) {
            lists.push_back(makeItems({5, 0x04000006}));
            return Args{id(r), L"File", L"command", L"Open", false, true, lists.back(), L"sub", L"top", n(4)};
        },
        [&](uint32_t) { return Args{}; }));
    for (size_t i = rows.size() - 3, list = 0; i < rows.size(); ++i, ++list) {
        const uint32_t route = std::get<uint32_t>(rows[i].args[0]);
        rows[i].receivedText = join({format(route == kAll ? kAll : 1u), format(L"File"), format(L"command"),
                                     format(L"Open"), "false", "true",
                                     listOf(lists[list], {format(qa(5)), format(0x04000006u)}), format(L"sub"),
                                     format(L"top"), "4"});
    }
    add(routedRows(
        "updateMenuItem", "menuId", [&](uint32_t r) { return Args{id(r), id(9), L"Save", false, true}; },
        [&](uint32_t r) { return Args{id(r), id(qa(9)), L"Save", false, true}; }));
    // A full ID passes unchanged.
    add(routedRows(
        "updateMenuItemText", "menuId", [&](uint32_t r) { return Args{id(r), id(0x01000000), kNullText}; },
        [&](uint32_t r) { return Args{id(r), id(0x01000000), kNullText}; }));
    add(routedRows(
        "updateMenuItemState", "menuId", [&](uint32_t r) { return Args{id(r), id(9), true, true}; },
        [&](uint32_t r) { return Args{id(r), id(qa(9)), true, true}; }));
    add(routedRows(
        "removeMenuItem", "menuId", [&](uint32_t r) { return Args{id(r), id(0xFFFFFF)}; },
        [&](uint32_t r) { return Args{id(r), id(qa(0xFFFFFF))}; }));
    checkRows(rows, kImpl, kFile);
}

TEST_F(Facades, ShellMenuEventsMethods)
{
    std::shared_ptr<void> target = std::make_shared<int>(1);
    {
        std::vector<Row> rows = {
            {"onShellMenuLoaded", {id(7), w(3), target}, Delivery::Broadcast, {id(qa(7)), w(3), target}},
            {"onShellMenuOpened", {id(0x02000007), w(-2), std::shared_ptr<void>()}, Delivery::Broadcast,
             {id(0x02000007), w(-2), std::shared_ptr<void>()}},
            {"onShellMenuClosed", {id(7)}, Delivery::Broadcast, {id(qa(7))}},
            {"onShellMenuUnloaded", {id(7)}, Delivery::Queued, {id(qa(7))}},
        };
        auto executed = routedRows(
            "onShellMenuCommandExecuted", "commandId",
            [&](uint32_t r) { return Args{id(r), id(7), target, L"run"}; },
            [&](uint32_t r) { return Args{id(r), id(qa(7)), target, L"run"}; });
        rows.insert(rows.end(), executed.begin(), executed.end());
        checkRows(rows, "IOrvaneShellMenuEventsImpl", "iorvaneshellmenueventsimpl");
    }
    EXPECT_EQ(target.use_count(), 1);  // no receiver and no event kept it
}

TEST_F(Facades, ACommandAddedByOnePluginIsReportedBackToIt)
{
    // a adds command 9 to b's menu; b reports it executed.
    EXPECT_EQ(observe("addUpdateMenuItem",
                      {id(on('b', 1)), L"File", id(9), L"c", L"Open", false, true, L"", L"", n(0)}),
              directedTo('b', Args{id(1), L"File", id(qa(9)), L"c", L"Open", false, true, L"", L"", n(0)}));
    EXPECT_EQ(observe("onShellMenuCommandExecuted", {id(qa(9)), id(1), std::shared_ptr<void>(), L"clicked"}, 'b'),
              directedTo('a', Args{id(9), id(on('b', 1)), std::shared_ptr<void>(), L"clicked"}));
}

TEST_F(Facades, ItemListIsQualifiedInPlaceAndShared)
{
    struct Case {
        const char* what;
        uint32_t menuId;
        bool dropRule;
        std::vector<char> receivers;  // in order; inside the call for a directed one
        bool queued;
        bool qualified;
    } cases[] = {
        {"directed", on('b', 1), false, {'b'}, false, true},
        {"every implementer", kAll, false, {'a', 'b'}, true, true},
        {"no target", 0x7E000001u, false, {}, false, true},
        {"dropped by a rule", on('b', 1), true, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dropRule) setRule(L"addUpdateMenuItems", {{L"menuName", L"File"}}, {});
        else setRule(L"addUpdateMenuItems", {{L"menuName", L"none"}}, {});
        std::shared_ptr<ShellMenuItemList> items = makeItems({5, 0x04000006, 0xFFFFFF}, true);
        std::weak_ptr<ShellMenuItemList> watch = items;
        size_t first = journalSize();
        ASSERT_EQ(call('a', "addUpdateMenuItems",
                       {id(c.menuId), L"File", L"c", L"Open", false, true, items, L"", L"", n(0)}),
                  S_OK);

        // The caller's own records, as the call left them, before anything queued has run.
        std::vector<uint32_t> expected = c.qualified ? std::vector<uint32_t>{qa(5), 0x04000006, qa(0xFFFFFF)}
                                                     : std::vector<uint32_t>{5, 0x04000006, 0xFFFFFF};
        std::vector<uint32_t> now;
        for (size_t i = 0; i < 3; ++i) now.push_back((*items)[i]->commandId);
        EXPECT_EQ(now, expected);
        EXPECT_EQ((*items)[3], nullptr);

        pumpUntilIdle();
        std::string list = listOf(items, {format(expected[0]), format(expected[1]), format(expected[2]), "null"});
        std::vector<std::string> got, want;
        for (char plugin : c.receivers) want.push_back(std::string(1, plugin) + " " + list);
        bool returned = false, inCall = false;
        auto entries = journal.entries();
        for (size_t i = first; i < entries.size(); ++i) {
            if (entries[i].event == "returned:addUpdateMenuItems") returned = true;
            if (entries[i].event != "addUpdateMenuItems") continue;
            inCall = inCall || !returned;
            const std::string& args = entries[i].args;
            size_t at = args.find("list@");
            got.push_back(letter(entries[i].plugin) + " " + args.substr(at, args.find(']', at) + 1 - at));
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(inCall, !c.receivers.empty() && !c.queued);
        items.reset();
        EXPECT_TRUE(watch.expired());  // nobody kept a reference, and the records went with the list
    }

    // An empty pointer counts as an empty list and is passed on as it is.
    setRule(L"addUpdateMenuItems", {{L"menuName", L"none"}}, {});
    const std::shared_ptr<ShellMenuItemList> none;
    EXPECT_EQ(observe("addUpdateMenuItems",
                      {id(on('b', 1)), L"File", L"c", L"Open", false, true, none, L"", L"", n(0)}),
              directedTo('b', Args{id(1), L"File", L"c", L"Open", false, true, none, L"", L"", n(0)}));
}

// Each condition key compares its own argument (all keys present and equal
// match; one differing spoils it), and each action key overrides its own
// argument with its own conversion.
TEST_F(Facades, AddUpdateMenuItemRuleKeys)
{
    const Args call = {id(on('b', 1)), L"File", id(9), L"command", L"Open", false, false, L"sub", L"top", n(4)};
    const Args unchanged = {id(1), L"File", id(qa(9)), L"command", L"Open", false, false, L"sub", L"top", n(4)};
    const UiRuleAttributes allConditions = {{L"menuName", L"File"},  {L"commandType", L"command"},
                                            {L"itemText", L"Open"},  {L"menuSubType", L"sub"},
                                            {L"preferredGroupPosition", L"top"}};
    const UiRuleAttributes everyAction = {
        {L"menuId", std::to_wstring(on('b', 3))}, {L"menuName", L"Edit"},    {L"commandId", L"5"},
        {L"commandType", L"other"},               {L"itemText", L"Close"},   {L"isChecked", L"1"},
        {L"isEnabled", L"-1"},                    {L"menuSubType", L"sub2"}, {L"preferredGroupPosition", L"end"},
        {L"preferredItemPosition", L"8"}};

    setRule(L"addUpdateMenuItem", allConditions, everyAction);
    checkRows({{"addUpdateMenuItem", call, Delivery::Directed,
                {id(3), L"Edit", id(qa(5)), L"other", L"Close", true, true, L"sub2", L"end", n(8)}, 'b'}},
              kImpl, kFile);
    for (const auto& [key, value] : allConditions) {
        SCOPED_TRACE(orvaneutils::toString(key));
        UiRuleAttributes condition = allConditions;
        condition[key] = value + L" ";
        setRule(L"addUpdateMenuItem", condition, {});
        checkRows({{"addUpdateMenuItem", call, Delivery::Directed, unchanged, 'b'}}, kImpl, kFile);
    }
    // preferredItemPosition is never compared: a condition of it alone matches every call.
    setRule(L"addUpdateMenuItem", {{L"preferredItemPosition", L"99"}}, {{L"menuId", L"-1"}});
    checkRows({{"addUpdateMenuItem", call, Delivery::Queued,
                {id(kAll), L"File", id(qa(9)), L"command", L"Open", false, false, L"sub", L"top", n(4)}}},
              kImpl, kFile);
}

TEST_F(Facades, AddUpdateMenuItemsRuleKeys)
{
    // Each call its own list of one record; a receiver's line names it.
    std::shared_ptr<ShellMenuItemList> items;
    auto row = [&](Delivery delivery, std::initializer_list<std::string> before,
                   std::initializer_list<std::string> after) {
        items = makeItems({5});
        const std::string list = listOf(items, {format(qa(5))});
        std::string text = join(before);
        text += "," + list + "," + join(after);
        return Row{"addUpdateMenuItems",
                   {id(on('b', 1)), L"File", L"command", L"Open", false, false, items, L"sub", L"top", n(4)},
                   delivery, {}, 'b', "", text};
    };
    auto unchanged = [&] {
        return row(Delivery::Directed,
                   {format(1u), format(L"File"), format(L"command"), format(L"Open"), "false", "false"},
                   {format(L"sub"), format(L"top"), "4"});
    };
    const UiRuleAttributes allConditions = {{L"menuName", L"File"},  {L"commandType", L"command"},
                                            {L"itemText", L"Open"},  {L"menuSubType", L"sub"},
                                            {L"preferredGroupPosition", L"top"}};
    // commandId names no argument of this method and is ignored.
    const UiRuleAttributes everyAction = {
        {L"menuId", std::to_wstring(on('b', 3))}, {L"menuName", L"Edit"},    {L"commandType", L"other"},
        {L"itemText", L"Close"},                  {L"isChecked", L"7"},      {L"isEnabled", L" 1"},
        {L"menuSubType", L"sub2"},                {L"preferredGroupPosition", L"end"},
        {L"preferredItemPosition", L"8"},         {L"commandId", L"5"}};

    setRule(L"addUpdateMenuItems", allConditions, everyAction);
    checkRows({row(Delivery::Directed,
                   {format(3u), format(L"Edit"), format(L"other"), format(L"Close"), "true", "true"},
                   {format(L"sub2"), format(L"end"), "8"})},
              kImpl, kFile);
    for (const auto& [key, value] : allConditions) {
        SCOPED_TRACE(orvaneutils::toString(key));
        UiRuleAttributes condition = allConditions;
        condition[key] = value + L"x";
        setRule(L"addUpdateMenuItems", condition, {});
        checkRows({unchanged()}, kImpl, kFile);
    }
    // An action of commandId alone changes nothing and drops nothing.
    setRule(L"addUpdateMenuItems", allConditions, {{L"commandId", L"5"}});
    checkRows({unchanged()}, kImpl, kFile);
}

}  // namespace
