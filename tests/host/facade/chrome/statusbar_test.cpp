// IOrvaneStatusbar and IOrvaneStatusbarEvents through the real runtime
// object and real plug-in libraries: every method's delivery and values, and
// the rule keys of registerStatusBarPane.
#include "chromefixture.h"

namespace {

using namespace chrome_test;

TEST_F(ChromeFacade, StatusbarMethods)
{
    IOrvaneStatusbar* bar = fromA<IOrvaneStatusbar>(IID_IOrvaneStatusbar);
    ASSERT_NE(bar, nullptr);
    const RoutedMethod methods[] = {
        {"registerStatusBarPane", "statusBarId", [&](uint32_t r) { bar->registerStatusBarPane(r, 9, L"pane", true, 77); },
         [&](uint32_t r) { return join({id(r), id(qa(9)), quoted("pane"), "true", "77"}); }},
        {"removeStatusBarPane", "statusBarId", [&](uint32_t r) { bar->removeStatusBarPane(r, 0x05000009); },
         [&](uint32_t r) { return join({id(r), id(0x05000009)}); }},  // a full ID passes unchanged
        {"showStatusBarProgress", "statusBarId",
         [&](uint32_t r) { bar->showStatusBarProgress(r, 9, -3, L"busy", true); },
         [&](uint32_t r) { return join({id(r), id(qa(9)), "-3", quoted("busy"), "true"}); }},
        {"hideStatusBarProgress", "statusBarId", [&](uint32_t r) { bar->hideStatusBarProgress(r, 9); },
         [&](uint32_t r) { return join({id(r), id(qa(9))}); }},
    };
    for (const auto& m : methods)
        checkRouted(m, "IOrvaneStatusbarImpl", "iorvanestatusbarimpl");
}

TEST_F(ChromeFacade, StatusbarEventsMethods)
{
    IOrvaneStatusbarEvents* events = fromA<IOrvaneStatusbarEvents>(IID_IOrvaneStatusbarEvents);
    ASSERT_NE(events, nullptr);

    EXPECT_EQ(observe("onStatusbarLoaded", [&] { events->onStatusbarLoaded(5, 9); }),
              queuedForAll(join({id(qa(5)), "9"})));
    EXPECT_EQ(observe("onStatusbarUnloaded", [&] { events->onStatusbarUnloaded(5); }), queuedForAll(id(qa(5))));

    // The pane report qualifies nothing: a value that looks like a local ID
    // stays as it is.
    checkRouted({"OnStatusBarPaneRegistered", "paneId", [&](uint32_t r) { events->OnStatusBarPaneRegistered(r, 4); },
                 [&](uint32_t r) { return join({id(r), "4"}); }},
                "IOrvaneStatusbarEventsImpl", "iorvanestatusbareventsimpl");
    // Nor is the routing ID: top byte 0 is the plug-in with ID 0, which gets
    // the call by its ID although its manifest names no interface.
    EXPECT_EQ(observe("OnStatusBarPaneRegistered", [&] { events->OnStatusBarPaneRegistered(9, 4); }),
              directedTo("chrome_c", join({id(9), "4"})));
}

TEST_F(ChromeFacade, RegisterStatusBarPaneRuleKeys)
{
    IOrvaneStatusbar* bar = fromA<IOrvaneStatusbar>(IID_IOrvaneStatusbar);
    auto call = [&] { bar->registerStatusBarPane(onB(1), 9, L"pane", false, 77); };
    const std::string unchanged = join({id(1), id(qa(9)), quoted("pane"), "false", "77"});
    struct Case {
        const char* what;
        UiRuleAttributes condition, action;
        Observed expected;
    } cases[] = {
        {"every action key",
         {{L"buttonMetadata", L"pane"}},
         {{L"statusBarId", std::to_wstring(onB(3))}, {L"paneId", L"5"}, {L"buttonMetadata", L"other"}, {L"isMasterPane", L"2"}},
         directedTo("chrome_b", join({id(3), id(qa(5)), quoted("other"), "true", "77"}))},
        {"statusBarId -1 queues it for everyone",
         {{L"buttonMetadata", L"pane"}},
         {{L"statusBarId", L"-1"}, {L"isMasterPane", L"1"}},
         queuedForAll(join({id(kAll), id(qa(9)), quoted("pane"), "true", "77"}))},
        {"the condition is case-sensitive", {{L"buttonMetadata", L"Pane"}}, {}, directedTo("chrome_b", unchanged)},
        {"the fifth argument is no key", {{L"value", L"0"}}, {{L"value", L"5"}}, directedTo("chrome_b", unchanged)},
        {"an empty action drops the call", {{L"buttonMetadata", L"pane"}}, {}, Observed{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setRule(L"registerStatusBarPane", c.condition, c.action);
        EXPECT_EQ(observe("registerStatusBarPane", call), c.expected);
    }
}

}  // namespace
