// The ways through the menu and conversation facades that span more than one
// call: a custom menu from its owner to the drawers and the presses back to
// the owner, the synchronous calls overtaking queued ones, the answers of the
// query methods, the lives of the shared objects, and who is reached when the
// manifest and QueryInterface disagree.
#include "facadeharness.h"
#include "impl/runtime/iombriximpl.h"
#include "ombrix/iorvanecustommenu.h"
#include "ombrix/iorvanecustommenuevents.h"
#include "ombrix/iorvanemultilineevents.h"
#include "ombrix/iorvaneresetevent.h"

namespace {

using namespace facade_test;

const std::string kMenu = iidText(IID_IOrvaneCustomMenu);
const std::string kMenuEvents = iidText(IID_IOrvaneCustomMenuEvents);

using MenuRoads = FacadeHarness;

TEST_F(MenuRoads, CustomMenuFromItsOwnerToTheDrawersAndPressesBack)
{
    // a owns the menu and hears its events; c draws menus; b draws them and
    // also hears menu events.
    ASSERT_NO_FATAL_FAILURE(start({.a = {kMenuEvents}, .b = {kMenu, kMenuEvents}, .c = {kMenu}}));
    const std::string menu = format(on('a', 5));

    ASSERT_EQ(call('a', "CreateMenu", {5u, intptr_t{0}, CustomMenuRect{10, 20, 110, 220}}), S_OK);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a calls:CreateMenu", "a returned:CreateMenu"}));
    pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"a calls:CreateMenu", "a returned:CreateMenu",
                                                 "c CreateMenu " + menu + ",0,{10 20 110 220}",
                                                 "b CreateMenu " + menu + ",0,{10 20 110 220}"}));

    // The drawer reports a press with the ID it received: the owner alone
    // gets its own number back before the drawer's call returns, and its
    // HideMenu from inside the callback is queued like any other call.
    clear();
    Journal::setSwitches("facade_a.hideOnPress");
    ASSERT_EQ(call('c', "onMenuItemPressed", {on('a', 5), intptr_t{9}}), S_OK);
    EXPECT_EQ(lines(), (std::vector<std::string>{"c calls:onMenuItemPressed", "a onMenuItemPressed 0x00000005,9",
                                                 "a calls:HideMenu", "a returned:HideMenu",
                                                 "c returned:onMenuItemPressed"}));
    pumpUntilIdle();
    EXPECT_EQ(lines().size(), 7u);
    EXPECT_EQ(lines()[5], "c HideMenu " + menu);
    EXPECT_EQ(lines()[6], "b HideMenu " + menu);
    Journal::setSwitches("");

    // -1 reaches every implementer of the events interface, later.
    clear();
    ASSERT_EQ(call('c', "onMenuItemPressed", {kAll, intptr_t{9}}), S_OK);
    EXPECT_EQ(lines(), (std::vector<std::string>{"c calls:onMenuItemPressed", "c returned:onMenuItemPressed"}));
    pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"c calls:onMenuItemPressed", "c returned:onMenuItemPressed",
                                                 "a onMenuItemPressed 0xFFFFFFFF,9",
                                                 "b onMenuItemPressed 0xFFFFFFFF,9"}));
}

TEST_F(MenuRoads, RemoveMenuItemOvertakesAQueuedAddMenuItem)
{
    ASSERT_NO_FATAL_FAILURE(start({.a = {}, .b = {kMenu}, .c = {kMenu}}));
    const std::string item = format(on('a', 5)) + ",0x00000007";
    ASSERT_EQ(call('a', "AddMenuItem", {5u, 7u, L"Mute", intptr_t{0}, intptr_t{0}, intptr_t{0}, false}), S_OK);
    ASSERT_EQ(call('a', "RemoveMenuItem", {5u, 7u}), S_OK);
    pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "a calls:AddMenuItem", "a returned:AddMenuItem", "a calls:RemoveMenuItem",
                           "c RemoveMenuItem " + item, "b RemoveMenuItem " + item, "a returned:RemoveMenuItem",
                           "c AddMenuItem " + item + ",\"Mute\",0,0,0,false",
                           "b AddMenuItem " + item + ",\"Mute\",0,0,0,false"}));
}

TEST_F(MenuRoads, ConversationClosedIsDeliveredDuringTheCallAheadOfQueuedNews)
{
    ASSERT_NO_FATAL_FAILURE(start({.c = everyFacade()}));
    const std::string conversation = format(on('b', 7));
    ASSERT_EQ(call('b', "onConversationRemoved", {7u, intptr_t{1}}), S_OK);
    ASSERT_EQ(call('b', "onConversationClosed", {7u, intptr_t{1}, intptr_t{2}, intptr_t{3}}), S_OK);
    // Closed has reached everyone, the caller too, before any pump.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "b calls:onConversationRemoved", "b returned:onConversationRemoved",
                           "b calls:onConversationClosed", "c onConversationClosed " + conversation + ",1,2,3",
                           "a onConversationClosed " + conversation + ",1,2,3",
                           "b onConversationClosed " + conversation + ",1,2,3", "b returned:onConversationClosed"}));
    pumpUntilIdle();
    EXPECT_EQ(lines().size(), 10u);
    EXPECT_EQ(lines()[7], "c onConversationRemoved " + conversation + ",1");
}

TEST_F(MenuRoads, QueriesAreAnsweredByTheImplementersInContainerOrder)
{
    ASSERT_NO_FATAL_FAILURE(start({.c = everyFacade()}));
    struct Query {
        const char* method;
        std::vector<intptr_t> leading;  // the words before the answer's address
    } queries[] = {{"OnMeasureItem", {11}}, {"OnDrawItem", {5}}, {"OnMenuChar", {1, 2, 3}},
                   {"isDroppable", {7}}, {"onDropped", {}}};
    for (const Query& query : queries) {
        SCOPED_TRACE(query.method);
        for (bool refuseLast : {false, true}) {
            Journal::setSwitches(refuseLast ? "*.answer,facade_b.refuse" : "*.answer");
            clear();
            int32_t answer = 0;
            Args args(query.leading.begin(), query.leading.end());
            args.push_back(reinterpret_cast<intptr_t>(&answer));
            ASSERT_EQ(call('a', query.method, args), S_OK);
            // Each saw what the one before wrote (marks: 1 for a, 2 for b, 3
            // for c); the last writer's value stands.
            std::vector<std::string> seen;
            for (const auto& line : lines())
                if (line.find(",saw=") != std::string::npos || line.find(" saw=") != std::string::npos)
                    seen.push_back(line.substr(0, 1) + line.substr(line.find("saw=")));
            if (refuseLast) {
                EXPECT_EQ(seen, (std::vector<std::string>{"csaw=0", "asaw=3"}));
                EXPECT_EQ(answer, 1);
            } else {
                EXPECT_EQ(seen, (std::vector<std::string>{"csaw=0", "asaw=3", "bsaw=1"}));
                EXPECT_EQ(answer, 2);
            }
        }
    }

    // Nobody writes: the value stays as the caller left it.
    Journal::setSwitches("");
    int32_t answer = 42;
    ASSERT_EQ(call('a', "isDroppable", {intptr_t{7}, reinterpret_cast<intptr_t>(&answer)}), S_OK);
    EXPECT_EQ(answer, 42);

    // The pane's owner answers a directed question before the call returns.
    Journal::setSwitches("*.answer");
    answer = 0;
    ASSERT_EQ(call('c', "isContentDroppable",
                   {on('b', 5), 7u, intptr_t{0}, intptr_t{0}, reinterpret_cast<intptr_t>(&answer)}),
              S_OK);
    EXPECT_EQ(answer, 2);
}

TEST_F(MenuRoads, SharedObjectsLiveUntilEveryImplementerRanAndGoAfter)
{
    ASSERT_NO_FATAL_FAILURE(start({.c = everyFacade()}));
    auto make = [this]() {
        return std::shared_ptr<void>(new int(1), [this](void* object) {
            delete static_cast<int*>(object);
            note("destroyed");
        });
    };

    // The synchronous broadcast holds nothing after the call.
    Args args{make()};
    std::weak_ptr<void> browser = std::get<std::shared_ptr<void>>(args[0]);
    const std::string browserText = format(args[0]);
    ASSERT_EQ(call('a', "showSimpleBrowserWindow", args), S_OK);
    EXPECT_EQ(browser.use_count(), 1);
    args.clear();
    EXPECT_TRUE(browser.expired());
    auto expected = expectedLines(Delivery::Broadcast, 'a', "showSimpleBrowserWindow", browserText, {'c', 'a', 'b'});
    expected.push_back("test destroyed");
    EXPECT_EQ(lines(), expected);

    // The queued call keeps the object alive after the caller let it go,
    // until every implementer has run.
    clear();
    args = {make(), true};
    std::weak_ptr<void> chat = std::get<std::shared_ptr<void>>(args[0]);
    const std::string chatText = format(args[0]);
    ASSERT_EQ(call('a', "showGroupChatDialog", args), S_OK);
    EXPECT_EQ(chat.use_count(), 2);  // the caller's and the event's
    args.clear();
    EXPECT_FALSE(chat.expired());
    pumpUntilIdle();
    EXPECT_TRUE(chat.expired());
    EXPECT_EQ(lines(), (std::vector<std::string>{"a calls:showGroupChatDialog", "a returned:showGroupChatDialog",
                                                 "c showGroupChatDialog " + chatText + ",true",
                                                 "a showGroupChatDialog " + chatText + ",true",
                                                 "b showGroupChatDialog " + chatText + ",true", "test destroyed"}));
}

TEST_F(MenuRoads, ResetAndMultilineAreTwoInterfaces)
{
    const std::string reset = iidText(IID_IOrvaneResetEvent);
    const std::string multiline = iidText(IID_IOrvaneMultilineEvents);
    ASSERT_NO_FATAL_FAILURE(start({.a = {multiline}, .b = {}, .c = {reset}}));
    EXPECT_NE(IID_IOrvaneResetEvent, IID_IOrvaneMultilineEvents);
    void* asReset = nullptr;
    void* asMultiline = nullptr;
    ASSERT_EQ(runtime->QueryInterface(IID_IOrvaneResetEvent, &asReset), S_OK);
    ASSERT_EQ(runtime->QueryInterface(IID_IOrvaneMultilineEvents, &asMultiline), S_OK);
    EXPECT_NE(asReset, asMultiline);
    static_cast<IUnknown*>(asReset)->Release();
    static_cast<IUnknown*>(asMultiline)->Release();

    ASSERT_EQ(call('b', "onOrvaneReset", {}), S_OK);
    ASSERT_EQ(call('b', "onMultilineEnabled", {}), S_OK);
    pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"b calls:onOrvaneReset", "b returned:onOrvaneReset",
                                                 "b calls:onMultilineEnabled", "b returned:onMultilineEnabled",
                                                 "c onOrvaneReset", "a onMultilineEnabled"}));
}

TEST_F(MenuRoads, QueryInterfaceAloneDecidesTheTargetOfADirectedCall)
{
    // b lists nothing in its manifest but answers QueryInterface.
    ASSERT_NO_FATAL_FAILURE(start({.a = {kMenuEvents}, .b = {}, .c = {kMenuEvents}}));
    qel::LogCapture capture;
    ASSERT_EQ(call('c', "onMenuItemPressed", {on('b', 5), intptr_t{9}}), S_OK);
    ASSERT_EQ(call('c', "onMenuItemPressed", {kAll, intptr_t{9}}), S_OK);
    pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"c calls:onMenuItemPressed", "b onMenuItemPressed 0x00000005,9",
                                                 "c returned:onMenuItemPressed", "c calls:onMenuItemPressed",
                                                 "c returned:onMenuItemPressed", "c onMenuItemPressed 0xFFFFFFFF,9",
                                                 "a onMenuItemPressed 0xFFFFFFFF,9"}));

    // An owner that does not answer is passed over without a word.
    clear();
    capture.clear();
    Journal::setSwitches("facade_b.refuse");
    ASSERT_EQ(call('c', "onMenuItemPressed", {on('b', 5), intptr_t{9}}), S_OK);
    EXPECT_EQ(lines(), (std::vector<std::string>{"c calls:onMenuItemPressed", "c returned:onMenuItemPressed"}));
    for (const auto& record : capture.records()) EXPECT_GT(record.level, 2) << record.message;
}

TEST_F(MenuRoads, ADirectedCallToAnUnknownPluginReachesNobodyAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(start({.c = everyFacade()}));
    struct Case {
        const char* method;
        Args args;
        const char* function;
        const char* routeName;
    } cases[] = {
        {"onMenuItemPressed", {0x7F000005u, intptr_t{9}}, "IOrvaneCustomMenuEventsImpl::onMenuItemPressed", "menuId"},
        // all top bits set but not -1: plug-in 255, not a broadcast
        {"onOutsideMenuClicked", {0xFF000005u}, "IOrvaneCustomMenuEventsImpl::onOutsideMenuClicked", "menuId"},
        {"isContentDroppable", {0x7F000005u, 7u, intptr_t{0}, intptr_t{0}, intptr_t{0}},
         "IOrvaneIntegratedConversationWindowEventsImpl::isContentDroppable", "paneId"},
        {"onPopoutWindowClosed", {0xFF000005u, 7u, intptr_t{0}},
         "IOrvaneIntegratedConversationWindowEventsImpl::onPopoutWindowClosed", "popoutWindowId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        clear();
        qel::LogCapture capture;
        ASSERT_EQ(call('a', c.method, c.args), S_OK);
        pumpUntilIdle();
        EXPECT_EQ(lines(), (std::vector<std::string>{std::string("a calls:") + c.method,
                                                     std::string("a returned:") + c.method}));
        auto records = capture.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, 2);
        EXPECT_EQ(records[0].message, notFoundMessage(c.routeName));
        EXPECT_EQ(records[0].function, c.function);
    }
}

TEST_F(MenuRoads, ACallerThatIsNoPluginQualifiesWithAllTopBitsSet)
{
    ASSERT_NO_FATAL_FAILURE(start({.a = {}, .b = {}, .c = {kMenu}}));
    IOrvaneCustomMenu* menu = nullptr;
    ASSERT_EQ(runtime->QueryInterface(IID_IOrvaneCustomMenu, reinterpret_cast<void**>(&menu)), S_OK);
    EXPECT_EQ(menu->ShowMenu(7), S_OK);
    EXPECT_EQ(menu->CreateMenu(0xFFFFFF, 0, CustomMenuRect{}), S_OK);
    menu->Release();
    pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"c ShowMenu 0xFF000007", "c CreateMenu 0xFFFFFFFF,0,{0 0 0 0}"}));
}

}  // namespace
