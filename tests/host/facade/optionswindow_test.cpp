// IOrvaneOptionsWindow and IOrvaneOptionsWindowTab through the real runtime
// object and real plug-in libraries: every method reaches every implementer,
// queued or inside the call, with its values unqualified; the rule keys of
// registerTab.
#include "facadeharness.h"
#include "ombrix/iorvaneoptionswindow.h"
#include "ombrix/iorvaneoptionswindowtab.h"

namespace {

using namespace facade_test;

// Tabs are known by text and numbers pass as they come, so the caller's number is added nowhere.
// setOKEnabled sends 2 because a facade that reduced it to a flag would deliver 1.
TEST_F(Facades, OptionsWindowMethods)
{
    checkRows(
        {
            {"registerTab", {L"tab.audio", L"Audio"}, Delivery::Queued, {L"tab.audio", L"Audio"}},
            // a value below 0x1000000, unqualified
            {"unRegisterTab", {w(5)}, Delivery::Broadcast, {w(5)}},
            // the whole value, not a flag
            {"setOKEnabled", {w(2)}, Delivery::Queued, {w(2)}},
            {"tabModified", {L"tab.audio"}, Delivery::Queued, {L"tab.audio"}},
            {"tabUnModified", {kNullText}, Delivery::Queued, {kNullText}},
            {"tabEnabled", {L"tab.video"}, Delivery::Queued, {L"tab.video"}},
            {"tabDisabled", {L""}, Delivery::Queued, {L""}},
            {"openWindowAtTab", {L"tab.audio"}, Delivery::Queued, {L"tab.audio"}},
        },
        "IOrvaneOptionsWindowImpl", "iorvaneoptionswindowimpl");
}

// onUnRegistered is the one notification delivered inside the call, so it can overtake reports
// still queued. The 7 and -7 in onRegistered show that the two words keep their order and sign.
TEST_F(Facades, OptionsWindowTabMethods)
{
    checkRows(
        {
            {"onRegistered", {L"tab.audio", w(7), w(-7)}, Delivery::Queued, {L"tab.audio", w(7), w(-7)}},
            {"onUnRegistered", {w(9)}, Delivery::Broadcast, {w(9)}},
            {"onCreateTabs", {}, Delivery::Queued, {}},
            {"onOKPressed", {}, Delivery::Queued, {}},
            {"onApplyPressed", {}, Delivery::Queued, {}},
            {"onCancelPressed", {}, Delivery::Queued, {}},
            {"onClosing", {}, Delivery::Queued, {}},
            {"onClosed", {}, Delivery::Queued, {}},
            {"onTabSelected", {L"tab.audio"}, Delivery::Queued, {L"tab.audio"}},
            {"onTabFocus", {L"tab.video"}, Delivery::Queued, {L"tab.video"}},
            {"onTabEnabled", {kNullText}, Delivery::Queued, {kNullText}},
            {"onTabDisabled", {L"tab.audio"}, Delivery::Queued, {L"tab.audio"}},
        },
        "IOrvaneOptionsWindowTabImpl", "iorvaneoptionswindowtabimpl");
}

// One event reaches both a and b before the next begins, so b hears onOKPressed before a hears
// onClosed.
TEST_F(Facades, QueuedReportsArriveInOrderAfterTheCalls)
{
    // The journal is not cleared here; the lines are read from this position on.
    size_t first = journalSize();
    ASSERT_EQ(call('a', "onOKPressed", {}), S_OK);
    ASSERT_EQ(call('a', "onClosed", {}), S_OK);
    pumpUntilIdle();
    EXPECT_EQ(lines(first), (std::vector<std::string>{"a calls:onOKPressed", "a returned:onOKPressed",
                                                      "a calls:onClosed", "a returned:onClosed", "a onOKPressed",
                                                      "b onOKPressed", "a onClosed", "b onClosed"}));
}

// The keys id and name must match exactly: "audio" fails on its case and "tab.audio " on the
// trailing space. A key the method does not have, such as other, neither blocks delivery nor
// changes an argument. An action replaces only the arguments it names, even with empty text, and
// an action without entries drops the call.
TEST_F(Facades, RegisterTabRuleKeys)
{
    // Within this test the name hides the call function that the others use.
    const Args call = {L"tab.audio", L"Audio"};
    // The two cases that differ have an empty action, so a rule that matched by mistake would drop
    // the call. Its unchanged arrival proves that the rule did not match.
    checkRuleCases(
        {
        {"both keys match, both actions", {{L"id", L"tab.audio"}, {L"name", L"Audio"}},
         {{L"id", L"tab.sound"}, {L"name", L""}}, {"registerTab", call, Delivery::Queued, {L"tab.sound", L""}}},
        {"id alone, name overridden", {{L"id", L"tab.audio"}}, {{L"name", L"Sound"}},
         {"registerTab", call, Delivery::Queued, {L"tab.audio", L"Sound"}}},
        {"name differs", {{L"id", L"tab.audio"}, {L"name", L"audio"}}, {},
         {"registerTab", call, Delivery::Queued, call}},
        {"id differs", {{L"id", L"tab.audio "}, {L"name", L"Audio"}}, {},
         {"registerTab", call, Delivery::Queued, call}},
        {"no key: matches every call", {{L"other", L"x"}}, {{L"other", L"y"}},
         {"registerTab", call, Delivery::Queued, call}},
        {"an empty action drops the call", {{L"name", L"Audio"}}, {}, {"registerTab", call, Delivery::Dropped}},
        },
        "IOrvaneOptionsWindowImpl", "iorvaneoptionswindowimpl");
}

}  // namespace
