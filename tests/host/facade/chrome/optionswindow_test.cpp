// IOrvaneOptionsWindow and IOrvaneOptionsWindowTab through the real runtime
// object and real plug-in libraries: every method reaches every implementer,
// queued or inside the call, with its values unqualified; the rule keys of
// registerTab.
#include "chromefixture.h"

namespace {

using namespace chrome_test;

// One row of a method table. `args` is the argument text that both implementers must journal. It
// is fixed per row because these methods carry no routing ID that could change it.
struct UnroutedMethod {
    const char* method;
    bool atOnce;  // a synchronous broadcast; otherwise queued
    std::function<void()> call;
    std::string args;
};

class OptionsWindow : public ChromeFacade {
protected:
    // Runs one row and compares the whole observation, so that receivers, values and timing are
    // checked together; `atOnce` picks which of the two expectations applies.
    void check(const UnroutedMethod& m)
    {
        SCOPED_TRACE(m.method);
        // Must come before the call: the "Enqueuing event" line counted below is logged at level
        // 6.
        qel::setLogLevels("*=6");
        qel::LogCapture capture;
        EXPECT_EQ(observe(m.method, m.call), m.atOnce ? broadcastToAll(m.args) : queuedForAll(m.args));
        // One event for a queued call, from the caller; none for a broadcast.
        EXPECT_EQ(capture.count("", 6, "Enqueuing event - CallerPluginID="), m.atOnce ? 0u : 1u);
        if (!m.atOnce) {
            // The count above looks at the prefix alone and would accept an event from another
            // plug-in; this ties it to the caller's ID.
            EXPECT_TRUE(capture.contains("", 6, "Enqueuing event - CallerPluginID=" + std::to_string(idA)));
        }
    }
};

TEST_F(OptionsWindow, OptionsWindowMethods)
{
    IOrvaneOptionsWindow* window = fromA<IOrvaneOptionsWindow>(IID_IOrvaneOptionsWindow);
    ASSERT_NE(window, nullptr);
    // Null, empty and ordinary text all occur, so that "null" and an empty quoted string cannot be
    // mixed up. unRegisterTab is the one row delivered inside the call.
    const UnroutedMethod methods[] = {
        {"registerTab", false, [&] { window->registerTab(L"tab.audio", L"Audio"); },
         join({quoted("tab.audio"), quoted("Audio")})},
        {"unRegisterTab", true, [&] { window->unRegisterTab(5); }, "5"},  // a value below 0x1000000, unqualified
        {"setOKEnabled", false, [&] { window->setOKEnabled(2); }, "2"},  // the whole value, not a flag
        {"tabModified", false, [&] { window->tabModified(L"tab.audio"); }, quoted("tab.audio")},
        {"tabUnModified", false, [&] { window->tabUnModified(nullptr); }, "null"},
        {"tabEnabled", false, [&] { window->tabEnabled(L"tab.video"); }, quoted("tab.video")},
        {"tabDisabled", false, [&] { window->tabDisabled(L""); }, quoted("")},
        {"openWindowAtTab", false, [&] { window->openWindowAtTab(L"tab.audio"); }, quoted("tab.audio")},
    };
    for (const auto& m : methods) check(m);
}

TEST_F(OptionsWindow, OptionsWindowTabMethods)
{
    IOrvaneOptionsWindowTab* tab = fromA<IOrvaneOptionsWindowTab>(IID_IOrvaneOptionsWindowTab);
    ASSERT_NE(tab, nullptr);
    // The 7 and -7 of onRegistered arrive as given: neither the small value nor the sign makes the
    // facade treat them as IDs.
    const UnroutedMethod methods[] = {
        {"onRegistered", false, [&] { tab->onRegistered(L"tab.audio", 7, -7); }, join({quoted("tab.audio"), "7", "-7"})},
        {"onUnRegistered", true, [&] { tab->onUnRegistered(9); }, "9"},
        {"onCreateTabs", false, [&] { tab->onCreateTabs(); }, ""},
        {"onOKPressed", false, [&] { tab->onOKPressed(); }, ""},
        {"onApplyPressed", false, [&] { tab->onApplyPressed(); }, ""},
        {"onCancelPressed", false, [&] { tab->onCancelPressed(); }, ""},
        {"onClosing", false, [&] { tab->onClosing(); }, ""},
        {"onClosed", false, [&] { tab->onClosed(); }, ""},
        {"onTabSelected", false, [&] { tab->onTabSelected(L"tab.audio"); }, quoted("tab.audio")},
        {"onTabFocus", false, [&] { tab->onTabFocus(L"tab.video"); }, quoted("tab.video")},
        {"onTabEnabled", false, [&] { tab->onTabEnabled(nullptr); }, "null"},
        {"onTabDisabled", false, [&] { tab->onTabDisabled(L"tab.audio"); }, quoted("tab.audio")},
    };
    for (const auto& m : methods) check(m);
}

TEST_F(OptionsWindow, QueuedReportsArriveInOrderAfterTheCalls)
{
    IOrvaneOptionsWindowTab* tab = fromA<IOrvaneOptionsWindowTab>(IID_IOrvaneOptionsWindowTab);
    // Taken before the calls, so that entries journaled earlier stay out of the comparison.
    size_t first = journal.entries().size();
    tab->onOKPressed();
    tab->onClosed();
    // Both events wait until here. The expected list has the two calls/returned pairs first, then
    // onOKPressed for both plug-ins before onClosed for either.
    pumpUntilIdle();
    std::vector<std::string> seen;
    auto entries = journal.entries();
    for (size_t i = first; i < entries.size(); ++i) seen.push_back(entries[i].plugin + ":" + entries[i].event);
    EXPECT_EQ(seen, (std::vector<std::string>{"chrome_a:calls:onOKPressed", "chrome_a:returned:onOKPressed",
                                              "chrome_a:calls:onClosed", "chrome_a:returned:onClosed",
                                              "chrome_a:onOKPressed", "chrome_b:onOKPressed", "chrome_a:onClosed",
                                              "chrome_b:onClosed"}));
}

TEST_F(OptionsWindow, RegisterTabRuleKeys)
{
    IOrvaneOptionsWindow* window = fromA<IOrvaneOptionsWindow>(IID_IOrvaneOptionsWindow);
    // The same call serves every case, so a difference in the result comes from the rule alone.
    auto call = [&] { window->registerTab(L"tab.audio", L"Audio"); };
    const std::string unchanged = join({quoted("tab.audio"), quoted("Audio")});
    struct Case {
        const char* what;
        // An empty action drops a matching call. The two "differs" cases use one on purpose: if
        // "audio" wrongly matched "Audio", nobody would receive the call and the comparison would
        // fail.
        UiRuleAttributes condition, action;
        Observed expected;
    } cases[] = {
        {"both keys match, both actions", {{L"id", L"tab.audio"}, {L"name", L"Audio"}}, {{L"id", L"tab.sound"}, {L"name", L""}},
         queuedForAll(join({quoted("tab.sound"), quoted("")}))},
        {"id alone, name overridden", {{L"id", L"tab.audio"}}, {{L"name", L"Sound"}},
         queuedForAll(join({quoted("tab.audio"), quoted("Sound")}))},
        {"name differs", {{L"id", L"tab.audio"}, {L"name", L"audio"}}, {}, queuedForAll(unchanged)},
        {"id differs", {{L"id", L"tab.audio "}, {L"name", L"Audio"}}, {}, queuedForAll(unchanged)},
        {"no key: matches every call", {{L"other", L"x"}}, {{L"other", L"y"}}, queuedForAll(unchanged)},
        {"an empty action drops the call", {{L"name", L"Audio"}}, {}, Observed{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each rule has to replace the one before it. The second case's rule matches id
        // "tab.audio" and would still rename the third case's call to "Sound" if it stayed in
        // force.
        setRule(L"registerTab", c.condition, c.action);
        EXPECT_EQ(observe("registerTab", call), c.expected);
    }
}

}  // namespace
