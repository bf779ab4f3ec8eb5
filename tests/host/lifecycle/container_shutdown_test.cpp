// The container's side of an exit and a sign-out: the veto, the order of the
// shutdown queue, what each step does to a plug-in, deferred destructions,
// and the end of the run at a destroy-complete notice.
#include "lifecyclefixture.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using namespace ombrix_test;
using orvaneutils::WindowsMessageQueueHelper;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr uint32_t kHost = 0xFFFFFFFFu;  // the host's own destroy-complete notice

class Shutdown : public FourPlugins {};

TEST_F(Shutdown, ExitShutsDownInTheOrderADCBAndEndsAtTheNextNotice)
{
    startAll();
    container->loginPlugins();
    bool ok = false;
    EXPECT_EQ(container->prepareShutdown(&ok), 0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(journal.sequence("canShutdown"),
              (std::vector<std::string>{"recorder_a:canShutdown", "recorder_b:canShutdown", "recorder_c:canShutdown",
                                        "recorder_d:canShutdown"}));
    EXPECT_TRUE(container->isCurrentlyLoggingOut());

    // One plug-in per step; the non-core ones lose their objects at once.
    EXPECT_TRUE(container->shutdownNextPlugin(false));
    EXPECT_THAT(shutdownSequence(), ElementsAre("recorder_a:loggedOut", "recorder_a:destroy"));
    EXPECT_NE(a->instance, nullptr);
    workOff(false);
    EXPECT_THAT(shutdownSequence(),
                ElementsAre("recorder_a:loggedOut", "recorder_a:destroy", "recorder_d:loggedOut", "recorder_d:destroy",
                            "recorder_d:released", "recorder_c:loggedOut", "recorder_c:destroy", "recorder_c:released",
                            "recorder_b:loggedOut", "recorder_b:destroy"));
    EXPECT_FALSE(container->isCurrentlyLoggingOut());
    for (const char* name : {"recorder_a", "recorder_d", "recorder_c", "recorder_b"}) {
        EXPECT_TRUE(logged(4, std::string("Logging out ") + name)) << name;
        EXPECT_TRUE(logged(4, std::string("Destroying ") + name)) << name;
    }
    EXPECT_EQ(c->instance, nullptr);
    EXPECT_EQ(d->instance, nullptr);
    EXPECT_EQ(container->nrPluginsLoaded(), 2u);  // A and B wait for the end of the run
    EXPECT_FALSE(WindowsMessageQueueHelper::quitRequested());
    EXPECT_FALSE(logged(4, "Exiting Runtime"));

    container->onDestroyComplete(kHost);
    EXPECT_TRUE(logged(4, "Cleaning Up Plugins"));
    EXPECT_TRUE(logged(4, "Exiting Runtime"));
    EXPECT_TRUE(logged(4, "Posting to exit"));
    EXPECT_EQ(container->nrPluginsLoaded(), 0u);
    EXPECT_THAT(journal.sequence("released"), ElementsAre("recorder_d:released", "recorder_c:released",
                                                          "recorder_a:released", "recorder_b:released"));
    EXPECT_TRUE(WindowsMessageQueueHelper::quitRequested());
    EXPECT_TRUE(isLoaded(plugins::recorderA));  // plug-in libraries stay loaded

    // A notice after the end runs the exit once more, with nothing left to release.
    container->onDestroyComplete(kHost);
    EXPECT_EQ(loggedCount(4, "Exiting Runtime"), 2u);
    EXPECT_EQ(loggedCount(4, "Posting to exit"), 2u);
    EXPECT_EQ(journal.sequence("released").size(), 4u);
    pumpUntilIdle();  // the queued unloading of the context providers finds none
}

TEST_F(Shutdown, SignOutDestroysOnlyTheNonCorePluginsAndALoginStartsThemAgain)
{
    startAll();
    container->loginPlugins();
    bool ok = false;
    container->prepareShutdown(&ok);
    ASSERT_TRUE(ok);
    workOff(true);
    EXPECT_THAT(shutdownSequence(),
                ElementsAre("recorder_a:loggedOut", "recorder_d:loggedOut", "recorder_d:destroy", "recorder_d:released",
                            "recorder_c:loggedOut", "recorder_c:destroy", "recorder_c:released",
                            "recorder_b:loggedOut"));
    EXPECT_NE(a->instance, nullptr);
    EXPECT_NE(b->instance, nullptr);
    container->onDestroyComplete(kHost);  // a sign-out never ends the run
    EXPECT_FALSE(logged(4, "Exiting Runtime"));
    EXPECT_FALSE(WindowsMessageQueueHelper::quitRequested());

    // C is destroyed, but the interface map lists it until it is built again.
    EXPECT_EQ(container->getPluginsForInterface(IID_X).size(), 2u);
    EXPECT_TRUE(logged(2, "Plugin recorder_c is not valid."));

    // Logged out: a second sign-out logs nobody out.
    container->prepareShutdown(&ok);
    ASSERT_TRUE(ok);
    workOff(true);
    EXPECT_EQ(journal.sequence("loggedOut").size(), 4u);

    // The next login and mode start C and D again.
    container->loginPlugins();
    container->startNonCorePlugins(L"full");
    EXPECT_EQ(container->nrPluginsLoaded(), 4u);
    EXPECT_THAT(journal.sequence("initPlugin"),
                ElementsAre("recorder_a:initPlugin", "recorder_b:initPlugin", "recorder_c:initPlugin",
                            "recorder_d:initPlugin", "recorder_c:initPlugin", "recorder_d:initPlugin"));
    EXPECT_EQ(container->getPluginsForInterface(IID_X).size(), 3u);
}

TEST_F(Shutdown, AVetoStopsTheWalkAndKeepsTheRulesOfTheLogin)
{
    struct Case {
        const char* switches;
        const char* logged;  // level 2, empty for none
    };
    const Case cases[] = {
        {"recorder_b.vetoShutdownOnce", ""},
        {"recorder_b.throwInCanShutdown",
         "Exception from canShutdown of plugin recorder_b: canShutdown failed on purpose"},
    };
    (*config->conditions)[L"addToolbarButton"] = {{{L"toolbarType", L"main"}}};
    (*config->actions)[L"addToolbarButton"] = {{{L"preferredPosition", L"0"}}};
    startAll();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.switches);
        Journal::setSwitches(test.switches);
        std::remove(journal.path().c_str());
        std::shared_ptr<UiRuleMap> conditions = container->getConditionMethodMap();
        (*conditions)[L"registeredAtRunTime"].push_back({{L"name", L"value"}});

        bool ok = true;
        container->prepareShutdown(&ok);
        EXPECT_FALSE(ok);
        EXPECT_THAT(journal.sequence("canShutdown"), ElementsAre("recorder_a:canShutdown", "recorder_b:canShutdown"));
        EXPECT_FALSE(container->isCurrentlyLoggingOut());
        EXPECT_EQ(container->getConditionMethodMap(), conditions);
        EXPECT_EQ(conditions->count(L"registeredAtRunTime"), 1u);
        if (*test.logged) {
            EXPECT_TRUE(logged(2, test.logged));
        }
    }

    // B vetoes only once: the next request goes ahead and the run-time rule goes.
    Journal::setSwitches("recorder_b.vetoShutdownOnce");
    std::shared_ptr<UiRuleMap> before = container->getConditionMethodMap();
    bool ok = false;
    container->prepareShutdown(&ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(container->getConditionMethodMap(), before);
    EXPECT_EQ(*container->getConditionMethodMap(), *config->conditions);
    EXPECT_EQ(*container->getActionMethodMap(), *config->actions);
    EXPECT_NE(container->getConditionMethodMap(), config->conditions);  // a copy, not the configuration's own
    EXPECT_EQ(before->count(L"registeredAtRunTime"), 1u);  // references handed out earlier keep the old map
}

TEST_F(Shutdown, ADeferredDestructionHoldsTheExitUntilItsNotice)
{
    qel::setLogLevels(std::string(kContainerLogger) + "=5");
    Journal::setSwitches("recorder_a.deferDestroy,recorder_c.deferDestroy");
    startAll();
    auto liveC = loadedSymbol<int (*)()>(plugins::recorderC, "RecorderLiveObjects");
    ASSERT_NE(liveC, nullptr);
    bool ok = false;
    container->prepareShutdown(&ok);
    ASSERT_TRUE(ok);
    workOff(false);
    EXPECT_EQ(c->instance, nullptr);
    EXPECT_EQ(liveC(), 1);  // kept alive by its pending destruction
    EXPECT_EQ(container->getPluginsForInterface(IID_X).size(), 2u);

    // Nothing is pending for the host, nor for B (which destroyed at once).
    container->onDestroyComplete(kHost);
    container->onDestroyComplete(b->pluginID);
    EXPECT_EQ(loggedCount(4, "Cleaning Up Plugins"), 2u);
    EXPECT_FALSE(logged(4, "Exiting Runtime"));

    // A core plug-in still finishing its destruction is not asked again.
    std::remove(journal.path().c_str());
    container->prepareShutdown(&ok);
    EXPECT_THAT(journal.sequence("canShutdown"), ElementsAre("recorder_b:canShutdown"));
    workOff(false);

    container->onDestroyComplete(c->pluginID);
    EXPECT_TRUE(logged(5, "onDestroyComplete is received from plugin id: " + std::to_string(c->pluginID)));
    EXPECT_EQ(liveC(), 0);
    log.clear();
    EXPECT_EQ(container->getPluginsForInterface(IID_X).size(), 2u);  // C is pruned from the map
    EXPECT_FALSE(logged(2, "is not valid"));
    EXPECT_FALSE(logged(4, "Exiting Runtime"));

    container->onDestroyComplete(a->pluginID);
    EXPECT_TRUE(logged(4, "Exiting Runtime"));
    EXPECT_EQ(container->nrPluginsLoaded(), 0u);
    EXPECT_THAT(journal.sequence("released"), ElementsAre("recorder_c:released", "recorder_a:released",
                                                          "recorder_b:released"));
}

TEST_F(Shutdown, AnExitWithNoRunningPluginEndsAtTheNextNotice)
{
    start();  // only the core ones: A and B
    for (auto& p : {a, b}) {
        p->instance->Release();
        p->instance = nullptr;
    }
    for (bool signOut : {true, false}) {
        SCOPED_TRACE(signOut ? "sign-out" : "exit");
        bool ok = false;
        container->prepareShutdown(&ok);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(container->isCurrentlyLoggingOut());
        EXPECT_FALSE(container->shutdownNextPlugin(signOut));
        container->onDestroyComplete(kHost);
        EXPECT_EQ(logged(4, "Exiting Runtime"), !signOut);
    }
    EXPECT_TRUE(WindowsMessageQueueHelper::quitRequested());
}

TEST_F(Shutdown, APendingDestructionThatNeverEndsIsReleasedWithTheContainer)
{
    Journal::setSwitches("recorder_d.deferDestroy");
    startAll();
    bool ok = false;
    container->prepareShutdown(&ok);
    workOff(false);
    EXPECT_THAT(journal.sequence("released"), ElementsAre("recorder_c:released"));
    container.reset();
    EXPECT_THAT(journal.sequence("released"), ElementsAre("recorder_c:released", "recorder_d:released",
                                                          "recorder_a:released", "recorder_b:released"));
}

TEST_F(Shutdown, TheShutdownEventClaimIsHeldOnceAtATime)
{
    using Pending = IPluginContainer::PendingShutdown;
    EXPECT_EQ(container->claimShutdownEvent(true), Pending::None);
    EXPECT_EQ(container->claimShutdownEvent(false), Pending::SignOut);
    EXPECT_EQ(container->pendingShutdownEvent(), Pending::SignOut);
    container->releaseShutdownEvent();
    EXPECT_EQ(container->claimShutdownEvent(false), Pending::None);
    EXPECT_EQ(container->claimShutdownEvent(true), Pending::Exit);
}

}  // namespace
