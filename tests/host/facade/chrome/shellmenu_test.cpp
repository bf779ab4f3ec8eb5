// IOrvaneShellMenu and IOrvaneShellMenuEvents through the real runtime object
// and real plug-in libraries: every method's delivery and values, the item
// list qualified in place and shared, and the rule keys of addUpdateMenuItem
// and addUpdateMenuItems.
#include "chromefixture.h"

namespace {

using namespace chrome_test;

// Fixture for the menu tests: it holds the menu interface as chrome_a gets it and formats item
// lists the way the recorders journal them.
class ShellMenu : public ChromeFacade {
protected:
    void SetUp() override
    {
        ChromeFacade::SetUp();
        menu = fromA<IOrvaneShellMenu>(IID_IOrvaneShellMenu);
        // A fatal failure in SetUp keeps the test body from running, so the tests use `menu`
        // without checking it again.
        ASSERT_NE(menu, nullptr);
    }
    // The list as every receiver must see it: the caller's own list, its
    // records holding `commandIds`.
    std::string listOf(const std::shared_ptr<ShellMenuItemList>& list, std::initializer_list<std::string> commandIds)
    {
        // The list's address is part of the text, so a receiver handed a copy with the same
        // records would not match.
        std::string out = "list@" + address(list.get()) + "[";
        // `out` ends in '[' only ahead of the first ID, which therefore gets no comma: two IDs
        // give "[x,y]", none gives "[]".
        for (const auto& commandId : commandIds) out += (out.back() == '[' ? "" : ",") + commandId;
        return out + "]";
    }
    IOrvaneShellMenu* menu = nullptr;
};

TEST_F(ShellMenu, ShellMenuMethods)
{
    // Shared by two lambdas of one row: the call stores a new list here and the expectation reads
    // its address, so the expected text has to be built after the call.
    std::shared_ptr<ShellMenuItemList> items;
    // Each expectation takes the routing ID the call was made with. The rows also pin the limit
    // for qualifying: 0xFFFFFF is still turned into an ID of the caller's, 0x01000000 is already
    // full and stays.
    const RoutedMethod methods[] = {
        {"addUpdateMenuItem", "menuId",
         [&](uint32_t r) { menu->addUpdateMenuItem(r, L"File", 9, L"command", L"Open", true, false, L"sub", L"top", 4); },
         [&](uint32_t r) {
             return join({id(r), quoted("File"), id(qa(9)), quoted("command"), quoted("Open"), "true", "false",
                          quoted("sub"), quoted("top"), "4"});
         }},
        {"addUpdateMenuItems", "menuId",
         [&](uint32_t r) {
             // A new list for each call, because the call rewrites the records in place and a
             // reused list would start out qualified. Of the two IDs, 5 becomes qa(5), while
             // 0x04000006 has a top byte and stays.
             items = makeItems({5, 0x04000006});
             menu->addUpdateMenuItems(r, L"File", L"command", L"Open", false, true, items, L"sub", L"top", 4);
         },
         [&](uint32_t r) {
             return join({id(r), quoted("File"), quoted("command"), quoted("Open"), "false", "true",
                          listOf(items, {id(qa(5)), id(0x04000006)}), quoted("sub"), quoted("top"), "4"});
         }},
        {"updateMenuItem", "menuId", [&](uint32_t r) { menu->updateMenuItem(r, 9, L"Save", false, true); },
         [&](uint32_t r) { return join({id(r), id(qa(9)), quoted("Save"), "false", "true"}); }},
        {"updateMenuItemText", "menuId", [&](uint32_t r) { menu->updateMenuItemText(r, 0x01000000, nullptr); },
         [&](uint32_t r) { return join({id(r), id(0x01000000), "null"}); }},  // a full ID passes unchanged
        {"updateMenuItemState", "menuId", [&](uint32_t r) { menu->updateMenuItemState(r, 9, true, true); },
         [&](uint32_t r) { return join({id(r), id(qa(9)), "true", "true"}); }},
        {"removeMenuItem", "menuId", [&](uint32_t r) { menu->removeMenuItem(r, 0xFFFFFF); },
         [&](uint32_t r) { return join({id(r), id(qa(0xFFFFFF))}); }},
    };
    for (const auto& m : methods) checkRouted(m, "IOrvaneShellMenuImpl", "iorvaneshellmenuimpl");
}

// The loaded, opened and closed reports reach both implementers inside the call, the unloaded
// report is queued, and the command report is routed by its command ID.
TEST_F(ShellMenu, ShellMenuEventsMethods)
{
    IOrvaneShellMenuEvents* events = fromA<IOrvaneShellMenuEvents>(IID_IOrvaneShellMenuEvents);
    ASSERT_NE(events, nullptr);
    // A real shared object, so that the use count at the end can show whether a reference was left
    // behind.
    std::shared_ptr<void> target = std::make_shared<int>(1);
    const std::string at = address(target.get());

    // Menu ID 7 is qualified with the caller's ID; the plain number 3 is not, although it is just
    // as small.
    EXPECT_EQ(observe("onShellMenuLoaded", [&] { events->onShellMenuLoaded(7, 3, target); }),
              broadcastToAll(join({id(qa(7)), "3", at})));
    // The opposite case: a menu ID with its own top byte is left alone, a negative number keeps
    // its sign and an empty pointer is journaled as "null".
    EXPECT_EQ(observe("onShellMenuOpened", [&] { events->onShellMenuOpened(0x02000007, -2, nullptr); }),
              broadcastToAll(join({id(0x02000007), "-2", "null"})));
    EXPECT_EQ(observe("onShellMenuClosed", [&] { events->onShellMenuClosed(7); }), broadcastToAll(id(qa(7))));
    EXPECT_EQ(observe("onShellMenuUnloaded", [&] { events->onShellMenuUnloaded(7); }), queuedForAll(id(qa(7))));
    // Here the command ID picks the receiver, and menu ID 7 is qualified, so the receiver can tell
    // whose menu it was.
    checkRouted({"onShellMenuCommandExecuted", "commandId",
                 [&](uint32_t r) { events->onShellMenuCommandExecuted(r, 7, target, L"run"); },
                 [&](uint32_t r) { return join({id(r), id(qa(7)), at, quoted("run")}); }},
                "IOrvaneShellMenuEventsImpl", "iorvaneshellmenueventsimpl");
    // The lambdas capture `target` by reference and add nothing to the count, so 1 means the test
    // alone still holds it.
    EXPECT_EQ(target.use_count(), 1);  // no receiver and no event kept it
}

TEST_F(ShellMenu, ACommandAddedByOnePluginIsReportedBackToIt)
{
    // chrome_a adds command 9 to chrome_b's menu; chrome_b reports it executed.
    EXPECT_EQ(observe("addUpdateMenuItem",
                      [&] { menu->addUpdateMenuItem(onB(1), L"File", 9, L"c", L"Open", false, true, L"", L"", 0); }),
              directedTo("chrome_b", join({id(1), quoted("File"), id(qa(9)), quoted("c"), quoted("Open"), "false",
                                           "true", quoted(""), quoted(""), "0"})));
    // fromA speaks for chrome_a only, so chrome_b's own exported function is fetched from its
    // library to make a call in that plug-in's name.
    auto fromB = loadedSymbol<void* (*)(const GUID*)>(chromeB, "FacadeRecorderCaller");
    ASSERT_NE(fromB, nullptr);
    auto* events = static_cast<IOrvaneShellMenuEvents*>(fromB(&IID_IOrvaneShellMenuEvents));
    size_t first = journal.entries().size();
    // There is no pump before the journal is read: a report to a single owner must have arrived
    // when the call returns. The top byte of qa(9) leads to chrome_a, which gets its local 9 back,
    // while chrome_b's menu 1 arrives as onB(1).
    events->onShellMenuCommandExecuted(qa(9), 1, nullptr, L"clicked");
    auto entries = journal.entries();
    // Filtering on the bare event name leaves out the caller's "calls:" and "returned:" entries.
    std::vector<std::string> received;
    for (size_t i = first; i < entries.size(); ++i)
        if (entries[i].event == "onShellMenuCommandExecuted") received.push_back(entries[i].plugin + " " + entries[i].args);
    EXPECT_EQ(received, (std::vector<std::string>{"chrome_a " + join({id(9), id(onB(1)), "null", quoted("clicked")})}));
}

TEST_F(ShellMenu, ItemListIsQualifiedInPlaceAndShared)
{
    // One way the list can travel. The expectations separate two questions: who receives the list,
    // and whether the caller's records are rewritten.
    struct Case {
        const char* what;
        uint32_t menuId;
        bool dropRule;
        std::vector<std::string> receivers;  // in order; inside the call for a directed one
        bool queued;
        // False only for the dropped call, so the rule is applied before any record is touched.
        // With an unknown owner the records are rewritten even though nobody receives them.
        bool qualified;
    } cases[] = {
        {"directed", onB(1), false, {"chrome_b"}, false, true},
        {"every implementer", kAll, false, {"chrome_a", "chrome_b"}, true, true},
        {"no target", 0x7E000001u, false, {}, false, true},
        {"dropped by a rule", onB(1), true, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty action drops calls for menu "File". The other branch installs a condition that
        // "File" cannot meet, so that the rule has no effect on the call.
        if (c.dropRule) setRule(L"addUpdateMenuItems", {{L"menuName", L"File"}}, {});
        else setRule(L"addUpdateMenuItems", {{L"menuName", L"none"}}, {});
        // The flag adds a null fourth record, which must survive in its place. Expected for the
        // others: 5 becomes qa(5), 0x04000006 stays, 0xFFFFFF becomes qa(0xFFFFFF).
        std::shared_ptr<ShellMenuItemList> items = makeItems({5, 0x04000006, 0xFFFFFF}, true);
        // Watches the list without keeping it alive, for the check at the end of the case.
        std::weak_ptr<ShellMenuItemList> watch = items;
        size_t first = journal.entries().size();
        menu->addUpdateMenuItems(c.menuId, L"File", L"c", L"Open", false, true, items, L"", L"", 0);

        // The caller's own records, as the call left them, before anything queued has run.
        std::vector<uint32_t> expected = c.qualified ? std::vector<uint32_t>{qa(5), 0x04000006, qa(0xFFFFFF)}
                                                     : std::vector<uint32_t>{5, 0x04000006, 0xFFFFFF};
        std::vector<uint32_t> now;
        // Only the first three records are read, since the fourth is null and has no ID.
        for (size_t i = 0; i < 3; ++i) now.push_back((*items)[i]->commandId);
        EXPECT_EQ(now, expected);
        EXPECT_EQ((*items)[3], nullptr);

        // Lets the queued delivery of the "every implementer" case run; for the other cases
        // nothing further is expected.
        pumpUntilIdle();
        std::string list = listOf(items, {id(expected[0]), id(expected[1]), id(expected[2]), "null"});
        std::vector<std::string> got, want;
        for (const auto& plugin : c.receivers) want.push_back(plugin + " " + list);
        // The "returned:" entry divides the journal: a delivery found ahead of it took place
        // inside the call, one found after it came from the queue.
        bool returned = false, inCall = false;
        auto entries = journal.entries();
        for (size_t i = first; i < entries.size(); ++i) {
            if (entries[i].event == "returned:addUpdateMenuItems") returned = true;
            if (entries[i].event != "addUpdateMenuItems") continue;
            // Once set it stays set, so a single delivery ahead of the return is enough to fail a
            // case that must be queued.
            inCall = inCall || !returned;
            const std::string& args = entries[i].args;
            // Cuts out the list part alone, closing bracket included: with "list@" at 10 and ']'
            // at 40 the length is 31. The other arguments are covered by the method table.
            size_t at = args.find("list@");
            got.push_back(entries[i].plugin + " " + args.substr(at, args.find(']', at) + 1 - at));
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(inCall, !c.receivers.empty() && !c.queued);
        // Must follow the comparisons, which read the list's address. With the test's reference
        // gone, an event or receiver still holding one would keep `watch` alive.
        items.reset();
        EXPECT_TRUE(watch.expired());  // nobody kept a reference, and the records went with the list
    }

    // An empty pointer counts as an empty list and is passed on as it is.
    setRule(L"addUpdateMenuItems", {{L"menuName", L"none"}}, {});
    // The rule set just above replaces the last case's drop rule, which would otherwise swallow
    // this call as well.
    EXPECT_EQ(observe("addUpdateMenuItems",
                      [&] { menu->addUpdateMenuItems(onB(1), L"File", L"c", L"Open", false, true, nullptr, L"", L"", 0); }),
              directedTo("chrome_b", join({id(1), quoted("File"), quoted("c"), quoted("Open"), "false", "true", "null",
                                           quoted(""), quoted(""), "0"})));
}

// Each condition key compares its own argument (all keys present and equal
// match; one differing spoils it), and each action key overrides its own
// argument with its own conversion.
TEST_F(ShellMenu, AddUpdateMenuItemRuleKeys)
{
    // Both flags are false, so an override to true is visible in the result.
    auto call = [&] { menu->addUpdateMenuItem(onB(1), L"File", 9, L"command", L"Open", false, false, L"sub", L"top", 4); };
    const std::string unchanged = join({id(1), quoted("File"), id(qa(9)), quoted("command"), quoted("Open"), "false",
                                        "false", quoted("sub"), quoted("top"), "4"});
    const UiRuleAttributes allConditions = {{L"menuName", L"File"},  {L"commandType", L"command"},
                                            {L"itemText", L"Open"},  {L"menuSubType", L"sub"},
                                            {L"preferredGroupPosition", L"top"}};
    // The new menuId still belongs to chrome_b, so the call stays directed and arrives with local
    // ID 3. commandId 5 arrives as qa(5), which shows that qualifying comes after the rule; "1"
    // and "-1" both convert to true.
    const UiRuleAttributes everyAction = {
        {L"menuId", std::to_wstring(onB(3))}, {L"menuName", L"Edit"},      {L"commandId", L"5"},
        {L"commandType", L"other"},           {L"itemText", L"Close"},     {L"isChecked", L"1"},
        {L"isEnabled", L"-1"},                {L"menuSubType", L"sub2"},   {L"preferredGroupPosition", L"end"},
        {L"preferredItemPosition", L"8"}};

    setRule(L"addUpdateMenuItem", allConditions, everyAction);
    EXPECT_EQ(observe("addUpdateMenuItem", call),
              directedTo("chrome_b", join({id(3), quoted("Edit"), id(qa(5)), quoted("other"), quoted("Close"), "true",
                                           "true", quoted("sub2"), quoted("end"), "8"})));
    // Spoils one key at a time with a trailing blank. The action is empty, so if the spoiled key
    // were ignored the rule would match and drop the call instead of leaving it unchanged.
    for (const auto& [key, value] : allConditions) {
        SCOPED_TRACE(orvaneutils::toString(key));
        UiRuleAttributes condition = allConditions;
        // Works on a copy, so the other four conditions still hold and only this key can cause the
        // mismatch.
        condition[key] = value + L" ";
        setRule(L"addUpdateMenuItem", condition, {});
        EXPECT_EQ(observe("addUpdateMenuItem", call), directedTo("chrome_b", unchanged));
    }
    // preferredItemPosition is never compared: a condition of it alone matches every call.
    setRule(L"addUpdateMenuItem", {{L"preferredItemPosition", L"99"}}, {{L"menuId", L"-1"}});
    // The condition asks for 99 while the call passes 4, yet the action applies. Its menuId of -1
    // turns a call directed at chrome_b into one queued for both implementers.
    Observed seen = observe("addUpdateMenuItem", call);
    EXPECT_EQ(seen, queuedForAll(join({id(kAll), quoted("File"), id(qa(9)), quoted("command"), quoted("Open"), "false",
                                       "false", quoted("sub"), quoted("top"), "4"})));
}

TEST_F(ShellMenu, AddUpdateMenuItemsRuleKeys)
{
    std::shared_ptr<ShellMenuItemList> items;
    auto call = [&] {
        // The list is rebuilt for each call, since the previous call has already rewritten its
        // records.
        items = makeItems({5});
        menu->addUpdateMenuItems(onB(1), L"File", L"command", L"Open", false, false, items, L"sub", L"top", 4);
    };
    // A function rather than a constant, because it reads the address of the list made by the
    // latest call.
    auto unchanged = [&] {
        return join({id(1), quoted("File"), quoted("command"), quoted("Open"), "false", "false",
                     listOf(items, {id(qa(5))}), quoted("sub"), quoted("top"), "4"});
    };
    const UiRuleAttributes allConditions = {{L"menuName", L"File"},  {L"commandType", L"command"},
                                            {L"itemText", L"Open"},  {L"menuSubType", L"sub"},
                                            {L"preferredGroupPosition", L"top"}};
    // commandId names no argument of this method and is ignored.
    const UiRuleAttributes everyAction = {
        {L"menuId", std::to_wstring(onB(3))}, {L"menuName", L"Edit"},    {L"commandType", L"other"},
        {L"itemText", L"Close"},              {L"isChecked", L"7"},      {L"isEnabled", L" 1"},
        {L"menuSubType", L"sub2"},            {L"preferredGroupPosition", L"end"},
        {L"preferredItemPosition", L"8"},     {L"commandId", L"5"}};

    setRule(L"addUpdateMenuItems", allConditions, everyAction);
    // Observed in a statement of its own. Inside one EXPECT_EQ the order of the two sides is not
    // fixed, and listOf could read the list from before the call.
    Observed seen = observe("addUpdateMenuItems", call);
    EXPECT_EQ(seen, directedTo("chrome_b", join({id(3), quoted("Edit"), quoted("other"), quoted("Close"), "true", "true",
                                                 listOf(items, {id(qa(5))}), quoted("sub2"), quoted("end"), "8"})));
    for (const auto& [key, value] : allConditions) {
        SCOPED_TRACE(orvaneutils::toString(key));
        UiRuleAttributes condition = allConditions;
        condition[key] = value + L"x";
        setRule(L"addUpdateMenuItems", condition, {});
        // Again ahead of unchanged(), which needs the list this call creates.
        seen = observe("addUpdateMenuItems", call);
        EXPECT_EQ(seen, directedTo("chrome_b", unchanged()));
    }
    // An action of commandId alone changes nothing and drops nothing.
    setRule(L"addUpdateMenuItems", allConditions, {{L"commandId", L"5"}});
    seen = observe("addUpdateMenuItems", call);
    EXPECT_EQ(seen, directedTo("chrome_b", unchanged()));
}

}  // namespace
