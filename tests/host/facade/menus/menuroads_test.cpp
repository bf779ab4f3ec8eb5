// The ways through these facades that span more than one call: a custom menu
// from its owner to the drawers and the presses back to the owner, the
// synchronous calls overtaking queued ones, the answers of the query methods,
// the lives of the shared objects, and who is reached when the manifest and
// QueryInterface disagree.
#include <gtest/gtest.h>

#include "impl/iombriximpl.h"
#include "menuhost.h"
#include "ombrix/iorvanecustommenu.h"
#include "ombrix/iorvanemultilineevents.h"
#include "ombrix/iorvaneresetevent.h"

namespace {

using namespace menu_test;

// Manifests name interfaces by these strings. They decide who receives queued and broadcast calls,
// while a directed call finds its plug-in by the number in the ID's top byte and asks it through
// QueryInterface.
const std::string kMenu = kIids.at("IOrvaneCustomMenu");
const std::string kMenuEvents = kIids.at("IOrvaneCustomMenuEvents");

// Adds only a suite name to its base. The tests call start themselves because the manifests, given
// in the order a, b, c, differ from test to test; a plug-in with an empty list can still make
// calls.
class MenuRoads : public MenuHost {};

// Follows one menu ID through both translations. On the way out b's plain 5 gains b's number in
// its top byte; on the way back that byte selects b and is stripped, so b sees 5 again. The
// journal grows until clear(), so an expected list repeats the lines already checked.
TEST_F(MenuRoads, CustomMenuFromItsOwnerToTheDrawersAndPressesBack)
{
    // b owns the menu and hears its events; a draws menus; c draws them and
    // also hears menu events.
    start({std::vector<std::string>{kMenu}, {kMenuEvents}, {kMenu, kMenuEvents}});
    const std::string menu = format(qualified('b', 5));

    ASSERT_EQ(call('b', "CreateMenu", {5u, intptr_t{0}, CustomMenuRect{10, 20, 110, 220}}), S_OK);
    EXPECT_EQ(lines(), (std::vector<std::string>{"b calling CreateMenu", "b returned CreateMenu"}));
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"b calling CreateMenu", "b returned CreateMenu",
                                                 "a CreateMenu " + menu + ",0,{10 20 110 220}",
                                                 "c CreateMenu " + menu + ",0,{10 20 110 220}"}));

    // The drawer reports a press with the ID it received: the owner alone
    // gets its own number back before the drawer's call returns, and its
    // HideMenu from inside the callback is queued like any other call.
    clear();
    // A setSwitches call replaces the whole string, which then stays in force. It is emptied again
    // below so that the later -1 press does not make b hide the menu once more.
    ombrix_test::Journal::setSwitches("menu_recorder_b.hideOnPress");
    ASSERT_EQ(call('a', "onMenuItemPressed", {qualified('b', 5), intptr_t{9}}), S_OK);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a calling onMenuItemPressed", "b onMenuItemPressed 0x00000005,9",
                                                 "b calling HideMenu", "b returned HideMenu",
                                                 "a returned onMenuItemPressed"}));
    ombrix_test::pumpUntilIdle();
    // Five lines from the call plus one HideMenu for each of the two drawers. They carry the same
    // qualified ID as CreateMenu did, so a drawer can match them to the menu it knows.
    EXPECT_EQ(lines().size(), 7u);
    EXPECT_EQ(lines()[5], "a HideMenu " + menu);
    EXPECT_EQ(lines()[6], "c HideMenu " + menu);
    ombrix_test::Journal::setSwitches("");

    // -1 reaches every implementer of the events interface, later.
    clear();
    // The whole word has to be compared with -1 before its top byte is used, or this ID would be
    // looked up as plug-in 255. It arrives unstripped, and a gets nothing because its manifest
    // lacks the events interface.
    ASSERT_EQ(call('a', "onMenuItemPressed", {0xFFFFFFFFu, intptr_t{9}}), S_OK);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a calling onMenuItemPressed", "a returned onMenuItemPressed"}));
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"a calling onMenuItemPressed", "a returned onMenuItemPressed",
                                                 "b onMenuItemPressed 0xffffffff,9",
                                                 "c onMenuItemPressed 0xffffffff,9"}));
}

// RemoveMenuItem is delivered inside the call, AddMenuItem through the queue. Without a pump
// between them the drawers hear of the removal first and of the addition afterwards. A caller that
// needs its own order kept must let the queue drain before removing.
TEST_F(MenuRoads, RemoveMenuItemOvertakesAQueuedAddMenuItem)
{
    start({std::vector<std::string>{kMenu}, {}, {kMenu}});
    const std::string item = format(qualified('b', 5)) + ",0x00000007";
    ASSERT_EQ(call('b', "AddMenuItem", {5u, 7u, L"Mute", intptr_t{0}, intptr_t{0}, intptr_t{0}, false}), S_OK);
    ASSERT_EQ(call('b', "RemoveMenuItem", {5u, 7u}), S_OK);
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "b calling AddMenuItem", "b returned AddMenuItem", "b calling RemoveMenuItem",
                           "a RemoveMenuItem " + item, "c RemoveMenuItem " + item, "b returned RemoveMenuItem",
                           "a AddMenuItem " + item + ",\"Mute\",0,0,0,false",
                           "c AddMenuItem " + item + ",\"Mute\",0,0,0,false"}));
}

TEST_F(MenuRoads, ConversationClosedIsDeliveredDuringTheCallAheadOfQueuedNews)
{
    start();
    const std::string conversation = format(qualified('c', 7));
    ASSERT_EQ(call('c', "onConversationRemoved", {7u, intptr_t{1}}), S_OK);
    ASSERT_EQ(call('c', "onConversationClosed", {7u, intptr_t{1}, intptr_t{2}, intptr_t{3}}), S_OK);
    // Closed has reached everyone, the caller too, before any pump.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "c calling onConversationRemoved", "c returned onConversationRemoved",
                           "c calling onConversationClosed", "a onConversationClosed " + conversation + ",1,2,3",
                           "b onConversationClosed " + conversation + ",1,2,3",
                           "c onConversationClosed " + conversation + ",1,2,3", "c returned onConversationClosed"}));
    ombrix_test::pumpUntilIdle();
    // Seven lines stood before the pump, and the queued call adds one for each of a, b and c.
    // Index 7 is therefore the first late line, and it is a's because a comes first in the
    // container.
    EXPECT_EQ(lines().size(), 10u);
    EXPECT_EQ(lines()[7], "a onConversationRemoved " + conversation + ",1");
}

// The last argument is the address of an int32_t that the recorders read and overwrite while the
// answer switch is on. Each writes its own fixed value, a 1, b 2 and c 3, so the caller is left
// with the value of the last implementer that answered.
TEST_F(MenuRoads, QueriesAreAnsweredByTheImplementersInContainerOrder)
{
    start();
    ombrix_test::Journal::setSwitches("*.answer");
    struct Query {
        const char* method;
        std::vector<intptr_t> leading;  // the words before the answer's address
    } queries[] = {{"OnMeasureItem", {11}}, {"OnDrawItem", {5}}, {"OnMenuChar", {1, 2, 3}},
                   {"isDroppable", {7}}, {"onDropped", {}}};
    for (const Query& query : queries) {
        SCOPED_TRACE(query.method);
        // With c refusing, b becomes the last writer: a sees 0 and writes 1, b sees 1 and writes
        // 2, and the answer stays 2 instead of 3.
        for (bool refuseLast : {false, true}) {
            ombrix_test::Journal::setSwitches(refuseLast ? "*.answer,menu_recorder_c.refuse" : "*.answer");
            clear();
            int32_t answer = 0;
            std::vector<Arg> args(query.leading.begin(), query.leading.end());
            // The address of a local can be passed only because these methods are delivered inside
            // the call; a queued delivery could write after the variable is gone.
            args.push_back(reinterpret_cast<intptr_t>(&answer));
            ASSERT_EQ(call('b', query.method, args), S_OK);
            // Each saw what the one before wrote; the last writer's value stands.
            std::vector<std::string> seen;
            // Keeps the plug-in letter and the value seen, such as "asaw=0". Two spellings are
            // searched because saw= follows a comma after leading words but a space when there are
            // none, as with onDropped.
            for (const auto& line : lines())
                if (line.find(" saw=") != std::string::npos || line.find(",saw=") != std::string::npos)
                    seen.push_back(line.substr(0, 1) + line.substr(line.find("saw=")));
            if (refuseLast) {
                EXPECT_EQ(seen, (std::vector<std::string>{"asaw=0", "bsaw=1"}));
                EXPECT_EQ(answer, 2);
            } else {
                EXPECT_EQ(seen, (std::vector<std::string>{"asaw=0", "bsaw=1", "csaw=2"}));
                EXPECT_EQ(answer, 3);
            }
        }
    }

    // Nobody writes: the value stays as the caller left it.
    ombrix_test::Journal::setSwitches("");
    int32_t answer = 42;
    ASSERT_EQ(call('b', "isDroppable", {intptr_t{7}, reinterpret_cast<intptr_t>(&answer)}), S_OK);
    EXPECT_EQ(answer, 42);

    // The pane's owner answers a directed question before the call returns.
    ombrix_test::Journal::setSwitches("*.answer");
    answer = 0;
    ASSERT_EQ(call('a', "isContentDroppable", {qualified('c', 5), 7u, intptr_t{0}, intptr_t{0},
                                                reinterpret_cast<intptr_t>(&answer)}),
              S_OK);
    // c writes 3 although it found 0, so the recorders store fixed values and do not count up. An
    // answer from a or b after c would have replaced it.
    EXPECT_EQ(answer, 3);
}

TEST_F(MenuRoads, SharedObjectsLiveUntilEveryImplementerRanAndGoAfter)
{
    start();
    // The deleter writes a journal line, which places the destruction among the deliveries. It
    // captures the fixture, so the last reference has to go before the fixture does.
    auto make = [this](const char* name) {
        return std::shared_ptr<void>(new menu_recorder::Shared{name}, [this](void* object) {
            delete static_cast<menu_recorder::Shared*>(object);
            note("destroyed");
        });
    };

    // The synchronous broadcast holds nothing after the call.
    std::vector<Arg> args{make("browser")};
    // A weak_ptr watches the object without adding to use_count, so the 1 below is the reference
    // in args alone.
    std::weak_ptr<void> browser = std::get<std::shared_ptr<void>>(args[0]);
    ASSERT_EQ(call('b', "showSimpleBrowserWindow", args), S_OK);
    EXPECT_EQ(browser.use_count(), 1);
    args.clear();
    EXPECT_TRUE(browser.expired());
    auto expected = expectedLines(Kind::Broadcast, 'b', "showSimpleBrowserWindow", "sp:browser", {'a', 'b', 'c'});
    expected.push_back("test destroyed");
    EXPECT_EQ(lines(), expected);

    // The queued call keeps the object alive after the caller let it go,
    // until every implementer has run.
    clear();
    args = {make("chat"), true};
    std::weak_ptr<void> chat = std::get<std::shared_ptr<void>>(args[0]);
    ASSERT_EQ(call('b', "showGroupChatDialog", args), S_OK);
    EXPECT_EQ(chat.use_count(), 2);  // the caller's and the event's
    // From here the queued event holds the last reference; without it the implementers would be
    // handed an object that is already destroyed.
    args.clear();
    EXPECT_FALSE(chat.expired());
    ombrix_test::pumpUntilIdle();
    EXPECT_TRUE(chat.expired());
    EXPECT_EQ(lines(), (std::vector<std::string>{"b calling showGroupChatDialog", "b returned showGroupChatDialog",
                                                 "a showGroupChatDialog sp:chat,true",
                                                 "b showGroupChatDialog sp:chat,true",
                                                 "c showGroupChatDialog sp:chat,true", "test destroyed"}));
}

// a implements one interface, b the other, and c only calls. Each event must reach its own
// implementer and nobody else, which needs two interface IDs and two facade pointers.
TEST_F(MenuRoads, ResetAndMultilineAreTwoInterfaces)
{
    const std::string reset = kIids.at("IOrvaneResetEvent");
    const std::string multiline = kIids.at("IOrvaneMultilineEvents");
    start({std::vector<std::string>{reset}, {multiline}, {}});
    EXPECT_NE(IID_IOrvaneResetEvent, IID_IOrvaneMultilineEvents);
    void* asReset = nullptr;
    void* asMultiline = nullptr;
    ASSERT_EQ(runtime->QueryInterface(IID_IOrvaneResetEvent, &asReset), S_OK);
    ASSERT_EQ(runtime->QueryInterface(IID_IOrvaneMultilineEvents, &asMultiline), S_OK);
    EXPECT_NE(asReset, asMultiline);
    static_cast<IUnknown*>(asReset)->Release();
    static_cast<IUnknown*>(asMultiline)->Release();

    ASSERT_EQ(call('c', "onOrvaneReset", {}), S_OK);
    ASSERT_EQ(call('c', "onMultilineEnabled", {}), S_OK);
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"c calling onOrvaneReset", "c returned onOrvaneReset",
                                                 "c calling onMultilineEnabled", "c returned onMultilineEnabled",
                                                 "a onOrvaneReset", "b onMultilineEnabled"}));
}

// c receives the directed press although its manifest is empty, because that road asks the plug-in
// itself. The -1 press goes by the manifests and passes c over.
TEST_F(MenuRoads, QueryInterfaceAloneDecidesTheTargetOfADirectedCall)
{
    // c lists nothing in its manifest but answers QueryInterface.
    start({std::vector<std::string>{kMenuEvents}, {kMenuEvents}, {}});
    qel::setLogLevels("*=6");
    qel::LogCapture capture;
    ASSERT_EQ(call('a', "onMenuItemPressed", {qualified('c', 5), intptr_t{9}}), S_OK);
    ASSERT_EQ(call('a', "onMenuItemPressed", {0xFFFFFFFFu, intptr_t{9}}), S_OK);
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"a calling onMenuItemPressed", "c onMenuItemPressed 0x00000005,9",
                                                 "a returned onMenuItemPressed", "a calling onMenuItemPressed",
                                                 "a returned onMenuItemPressed", "a onMenuItemPressed 0xffffffff,9",
                                                 "b onMenuItemPressed 0xffffffff,9"}));

    // An owner that does not answer is passed over without a word.
    clear();
    capture.clear();
    ombrix_test::Journal::setSwitches("menu_recorder_c.refuse");
    ASSERT_EQ(call('a', "onMenuItemPressed", {qualified('c', 5), intptr_t{9}}), S_OK);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a calling onMenuItemPressed", "a returned onMenuItemPressed"}));
    // Level 2 is what the next test finds for an unknown plug-in number. An owner that refuses the
    // interface must leave nothing at that level or below.
    for (const auto& record : capture.records()) EXPECT_GT(record.level, 2) << record.message;
}

// The top byte is the plug-in number: 0x7F000005 >> 24 is 127, and no such plug-in is loaded. The
// call still returns S_OK, so a caller learns nothing from the result and the log record is the
// only trace.
TEST_F(MenuRoads, ADirectedCallToAnUnknownPluginReachesNobodyAndSaysSo)
{
    start();
    qel::setLogLevels("*=6");
    struct Case {
        const char* method;
        std::vector<Arg> args;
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
        // A new capture for each case, so that exactly one record can be demanded below.
        qel::LogCapture capture;
        ASSERT_EQ(call('b', c.method, c.args), S_OK);
        ombrix_test::pumpUntilIdle();
        EXPECT_EQ(lines(), (std::vector<std::string>{std::string("b calling ") + c.method,
                                                     std::string("b returned ") + c.method}));
        auto records = capture.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, 2);
        EXPECT_EQ(records[0].message,
                  std::string("m_pluginContainer->getPluginById((") + c.routeName + " >> 24)) returned NULL");
        EXPECT_EQ(records[0].function, c.function);
    }
}

// The test calls the facade itself, so there is no calling plug-in whose number could be used and
// 0xFF takes its place: 7 becomes 0xff000007.
TEST_F(MenuRoads, ACallerThatIsNoPluginQualifiesWithAllTopBitsSet)
{
    start({std::vector<std::string>{kMenu}, {}, {}});
    IOrvaneCustomMenu* menu = nullptr;
    ASSERT_EQ(runtime->QueryInterface(IID_IOrvaneCustomMenu, reinterpret_cast<void**>(&menu)), S_OK);
    EXPECT_EQ(menu->ShowMenu(7), S_OK);
    // 0xFFFFFF with 0xFF on top becomes 0xFFFFFFFF, the same word as -1. The menu methods give
    // that value no special meaning, so the call is delivered like the one before.
    EXPECT_EQ(menu->CreateMenu(0xFFFFFF, 0, CustomMenuRect{}), S_OK);
    menu->Release();
    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"a ShowMenu 0xff000007", "a CreateMenu 0xffffffff,0,{0 0 0 0}"}));
}

}  // namespace
