// The runtime object's requests end to end inside one process: the runtime
// object over a real container, dispatcher and recorder plug-ins, the UI loop
// pumped by hand. Restarts are only recorded.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <set>

#include "configwriter.h"
#include "impl/runtime/iombriximpl.h"
#include "impl/container/ombrixconfig.h"
#include "impl/prt/orvaneprt.h"
#include "impl/container/plugincontainer.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "impl/container/shutdownroad.h"
#include "ombrix/orvaneselectioncontext.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/systemutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;
using orvaneutils::SystemUtils;
using orvaneutils::WindowsMessageQueueHelper;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records the problem-report flags the requests set.
class FlagPrt : public OrvanePrt {
public:
    // The reporting calls are empty, so no problem report starts in a test and just the three
    // flags below change.
    void startOrvanePrtBecauseOfUIHang() override {}
    void DoInitliazePRT() override {}
    void waitForSetUp() override {}
    void setPRTConfig(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void setEnablePRT(const std::wstring&) override {}
    void StartProblemReport(int32_t, int32_t) override {}
    void setExit(bool value) override { exit = value; }
    void setSignOut(bool value) override { signOut = value; }
    void setSuppress(bool value) override { suppress = value; }
    bool isReportingCrash() const override { return false; }

    // The flags start out false, so a false flag can also mean that its setter was not called.
    // They are public so that a test can preset one.
    std::atomic<bool> exit{false}, signOut{false}, suppress{false};
};

// The text brings its own leading space: in process 1234, " shutdown requested!" becomes "Pid:
// 1234 shutdown requested!".
std::string pid(const std::string& text) { return "Pid: " + std::to_string(::getpid()) + text; }

// The caller owns the reference that QueryInterface hands out and must Release it, as TearDown
// does. The pointer stays null if the query fails, which SetUp asserts against.
IOmbrix* makeRuntime(std::weak_ptr<IPluginContainer> container, std::shared_ptr<PluginEventDispatcher> dispatcher,
                     std::shared_ptr<OrvanePrt> prt)
{
    auto* impl = new IOmbrixImpl(QELLogger_getLogger("Ombrix"), RYXCoreUtils::ThreadUtils::getCurrentThreadId(),
                                 std::move(container), std::move(dispatcher), std::move(prt));
    IOmbrix* runtime = nullptr;
    impl->QueryInterface(IID_IOmbrix, reinterpret_cast<void**>(&runtime));
    return runtime;
}

// The container is built here but not initialised, so a test can make requests before any plug-in
// runs. startAll() does the rest.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before a test can make a request, so that a relaunch raises restartRequestCount()
        // and does not restart the test process.
        SystemUtils::setRestartRecordOnly(true);
        dispatcher->setPluginContainer(container);
        runtime = makeRuntime(container, dispatcher, prt);
        ASSERT_NE(runtime, nullptr);
        // This just fills the configuration; the plug-ins start in startAll(). The flag marks the
        // core ones: A and B are true, C and D false.
        config->loadPluginsFromConfig(orvaneutils::toWideString(
            writeConfig(dir, {{plugins::recorderA, true}, {plugins::recorderB, true}, {plugins::recorderC, false},
                              {plugins::recorderD, false}})));
    }
    // Runs before the members are destroyed, so the runtime is released while the container, the
    // dispatcher and the flags still exist.
    void TearDown() override { runtime->Release(); }

    // A and B (core), C and D (non-core) running, the user logged in.
    void startAll(bool login = true)
    {
        // The order matters. The core plug-ins start first, the mode must be set before the
        // non-core ones are started because that call takes no mode, and the login comes last so
        // that all four hear it. The pump then works off what these calls queued.
        container->initializeAndLoadPlugins(runtime, config);
        runtime->setProductMode(L"full");
        runtime->startNonCorePluginsForMode();
        if (login) runtime->notifyLogin();
        pumpUntilIdle();
    }
    // Unlike journal.sequence(), which takes one event, this keeps several kinds of event in their
    // common order. That shows interleavings, such as whether A is destroyed before D is logged
    // out.
    std::vector<std::string> sequenceOf(const std::set<std::string>& events) const
    {
        std::vector<std::string> out;
        for (const auto& e : journal.entries())
            if (events.count(e.event)) out.push_back(e.plugin + ":" + e.event);
        return out;
    }
    bool logged(const std::string& logger, int level, const std::string& text) const
    {
        return log.contains(logger, level, text);
    }
    // The function of the first record that contains `text`.
    std::string functionOf(const std::string& text) const
    {
        for (const auto& r : log.records())
            if (r.message.find(text) != std::string::npos) return r.function;
        return "";
    }
    // A missing text gives npos, the largest value. In a chain of less-than checks the last text
    // therefore needs a check of its own, which functionOf() provides in the relaunch test.
    size_t positionOf(const std::string& text) const
    {
        auto records = log.records();
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].message.find(text) != std::string::npos) return i;
        return std::string::npos;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    UiLoopScope loop;
    std::string dir = scratchDir();
    // Must stay below dir: members are initialised in the order of their declaration, and the
    // journal is built from that path.
    Journal journal{dir};
    std::shared_ptr<PluginContainer> container = std::make_shared<PluginContainer>();
    std::shared_ptr<PluginEventDispatcher> dispatcher = std::make_shared<PluginEventDispatcher>();
    std::shared_ptr<FlagPrt> prt = std::make_shared<FlagPrt>();
    std::shared_ptr<OmbrixConfig> config = std::make_shared<OmbrixConfig>();
    qel::LogCapture log;
    // A raw pointer that owns one reference; TearDown gives it back.
    IOmbrix* runtime = nullptr;
};

// ---------------------------------------------------------------- notifications

TEST_F(Lifecycle, GatedCallsFailUntilTheContainerIsInitialisedAndTheLoginWaitsInTheQueue)
{
    Journal::setSwitches("recorder_a.gatedCallsInInit");
    // The container has not been initialised yet, so both calls must fail at once instead of being
    // queued for later.
    EXPECT_EQ(runtime->sendBroadcast(L"early"), E_FAIL);
    EXPECT_EQ(runtime->appStateChanged(1), E_FAIL);
    EXPECT_EQ(log.count("Ombrix", 0, ""), 0u);  // the gate logs nothing
    EXPECT_EQ(dispatcher->pendingEventCount(), 0u);
    // The login is not gated: it is accepted with a warning and kept until the plug-ins have
    // started.
    EXPECT_EQ(runtime->notifyLogin(), S_OK);
    EXPECT_TRUE(logged("Ombrix-PluginEventDispatcher", 1, "Plugins not started yet, some runtime message may get lost."));

    container->initializeAndLoadPlugins(runtime, config);  // A calls the gated slots inside its initPlugin
    auto entries = journal.entries();
    auto gated = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.event == "gated"; });
    ASSERT_NE(gated, entries.end());
    // 0x80004005 is E_FAIL. While A is inside its initPlugin the container does not count as
    // initialised, so the four calls fail there too.
    EXPECT_EQ(gated->args,
              "sendBroadcast=0x80004005,delegateLocal=0x80004005,defaultAction=0x80004005,appStateChanged=0x80004005");
    pumpUntilIdle();
    // C and D were not started here, so the early login reaches the two core plug-ins, once each.
    EXPECT_THAT(journal.sequence("loggedIn"), ElementsAre("recorder_a:loggedIn", "recorder_b:loggedIn"));
    // The refused broadcast was dropped, not delayed: nobody hears "early" even after the pump.
    EXPECT_THAT(journal.sequence("onBroadcast"), IsEmpty());
}

TEST_F(Lifecycle, ABroadcastFromAWorkerThreadReachesEveryPluginOnTheUiThread)
{
    Journal::setSwitches("recorder_c.broadcastFromWorker");
    startAll();
    std::vector<JournalEntry> heard;
    for (const auto& e : journal.entries()) {
        if (e.event == "sendBroadcast") {
            EXPECT_EQ(e.plugin, "recorder_c");
            EXPECT_EQ(e.args, "0x0");
            // Proves that the call really came from another thread; otherwise the UI-thread check
            // on the receivers would show nothing.
            EXPECT_FALSE(e.onUiThread);
        }
        if (e.event == "onBroadcast") heard.push_back(e);
    }
    // Four receivers, because the sender C hears its own broadcast as well. The assertion also
    // keeps the loop below inside the array of four names.
    ASSERT_EQ(heard.size(), 4u);
    const char* order[] = {"recorder_a", "recorder_b", "recorder_c", "recorder_d"};
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].plugin, order[i]);
        EXPECT_EQ(heard[i].args, "recorder_c from worker");
        EXPECT_TRUE(heard[i].onUiThread);
    }

    // The text is copied up to its first zero.
    std::remove(journal.path().c_str());
    // sendBroadcast takes a plain pointer without a length, so it cannot see past the zero. The
    // container's own broadcast takes a BSTR and passes an embedded zero on.
    EXPECT_EQ(runtime->sendBroadcast(L"cut\0off"), S_OK);
    pumpUntilIdle();
    // The journal was removed before the call, so its four lines belong to this broadcast; index 3
    // is D, the last in list order.
    ASSERT_EQ(journal.entries().size(), 4u);
    EXPECT_EQ(journal.entries()[3].args, "cut");
}

TEST_F(Lifecycle, DelegateLocalCallsBackOnlyThePluginThatAsked)
{
    Journal::setSwitches("recorder_b.delegateLocal");
    startAll();
    auto entries = journal.entries();
    // All four plug-ins run, so a call that went to everyone would show up here.
    EXPECT_THAT(journal.sequence("onDelegateLocal"), ElementsAre("recorder_b:onDelegateLocal"));
    for (const auto& e : entries) {
        if (e.event == "delegateLocal") {
            EXPECT_EQ(e.args, "0x0");
        }
        if (e.event == "onDelegateLocal") {
            EXPECT_EQ(e.args, "recorder_b,7,8");
            EXPECT_TRUE(e.onUiThread);
        }
    }
    // The host's own code is no plug-in: accepted, and nobody is called back.
    EXPECT_EQ(runtime->delegateLocal(L"host", 1, 2), S_OK);
    pumpUntilIdle();
    // The journal was not cleared, so the one entry is still B's from above; the host's request
    // added none.
    EXPECT_EQ(journal.sequence("onDelegateLocal").size(), 1u);
}

TEST_F(Lifecycle, DefaultActionAndAppStateReachThePluginsOnTheUiThread)
{
    Journal::setSwitches("recorder_b.handleDefaultAction");
    startAll(false);
    auto context = std::make_shared<OrvaneSelectionContextStruct>();
    EXPECT_EQ(runtime->defaultAction(context, L"open"), S_OK);
    // One reference is the test's own. The count falls back to 1 after the pump, which shows that
    // the event lets go of the context once it has run.
    EXPECT_EQ(context.use_count(), 2);  // the queued event's copy
    EXPECT_EQ(runtime->appStateChanged(4), S_OK);
    pumpUntilIdle();
    EXPECT_EQ(context.use_count(), 1);
    // B handles the action, so C and D are not asked.
    EXPECT_THAT(journal.sequence("onDefaultAction"),
                ElementsAre("recorder_a:onDefaultAction", "recorder_b:onDefaultAction"));
    size_t states = 0;
    for (const auto& e : journal.entries()) {
        if (e.event != "onAppStateChanged") continue;
        ++states;
        // The 4 is the state passed in. The two references are the one the container keeps and one
        // held for the length of the call.
        EXPECT_EQ(e.args, "4,refs=2");
        EXPECT_TRUE(e.onUiThread);
    }
    EXPECT_EQ(states, 4u);
}

TEST_F(Lifecycle, WithTheContainerGoneNothingIsQueued)
{
    // The temporary shared_ptr dies at the end of this statement, so the weak pointer has expired
    // before the runtime gets it.
    std::weak_ptr<IPluginContainer> gone = std::make_shared<PluginContainer>();
    // Shares the fixture's dispatcher and flags, so an event queued by this runtime would show in
    // the pending count below.
    IOmbrix* orphan = makeRuntime(gone, dispatcher, prt);
    EXPECT_EQ(orphan->sendBroadcast(L"x"), E_FAIL);
    EXPECT_EQ(orphan->delegateLocal(L"x", 1, 2), E_FAIL);
    EXPECT_EQ(orphan->defaultAction(std::make_shared<OrvaneSelectionContextStruct>(), L"x"), E_FAIL);
    EXPECT_EQ(orphan->appStateChanged(1), E_FAIL);
    // Unlike the four calls above, these requests report success although there is no container to
    // act on them.
    EXPECT_EQ(orphan->notifyLogin(), S_OK);
    EXPECT_EQ(orphan->startNonCorePluginsForMode(), S_OK);
    EXPECT_EQ(orphan->destroyComplete(), S_OK);
    EXPECT_EQ(orphan->requestSignOut(), S_OK);
    // The flags are set even without a container. An exit also clears the sign-out flag that the
    // request before it had set.
    EXPECT_TRUE(prt->signOut);
    EXPECT_EQ(orphan->requestShutdown(true), S_OK);
    EXPECT_TRUE(prt->exit);
    EXPECT_FALSE(prt->signOut);
    EXPECT_EQ(orphan->requestRelaunch(), S_OK);
    EXPECT_TRUE(logged("Ombrix", 4, pid(" shutdown requested!")));
    EXPECT_FALSE(logged("Ombrix", 4, "relauchEvent enqueued!"));
    EXPECT_EQ(dispatcher->pendingEventCount(), 0u);
    // The single record is requestRelaunch's own "shutdown requested!"; with the container gone,
    // the sign-out and the exit log nothing at this level.
    EXPECT_EQ(log.count("Ombrix", 4, ""), 1u);
    orphan->Release();
}

// ---------------------------------------------------------------- exit and sign-out

TEST_F(Lifecycle, ExitWorksOffOnePluginPerTaskAndEndsAtTheHostsNotice)
{
    startAll();
    EXPECT_EQ(runtime->requestShutdown(false), S_OK);
    EXPECT_TRUE(prt->exit);
    EXPECT_FALSE(prt->signOut);
    EXPECT_FALSE(prt->suppress);
    EXPECT_TRUE(logged("Ombrix", 4, pid(" about to shutdownPlugins!")));
    EXPECT_TRUE(logged("Ombrix", 4, pid(" shutdownEvent enqueued!")));
    // The two records come from different methods: requestShutdown announces the work, and
    // shutdownPlugins reports the queued event.
    EXPECT_EQ(functionOf("about to shutdownPlugins!"), "IOmbrixImpl::requestShutdown");
    EXPECT_EQ(functionOf("shutdownEvent enqueued!"), "IOmbrixImpl::shutdownPlugins");

    // A second request while the first is worked off queues nothing.
    EXPECT_EQ(runtime->requestShutdown(true), S_OK);
    EXPECT_TRUE(logged("Ombrix", 4, pid(" isCurrentlyLoggingOut, nothing to do!")));
    // The second request was a silent one. It is dropped before its flag is stored, so it cannot
    // turn the running exit into a silent one.
    EXPECT_FALSE(prt->suppress);
    EXPECT_EQ(dispatcher->pendingEventCount(), 1u);

    // One step per dispatcher task: after one task only A has gone.
    WindowsMessageQueueHelper::runPending();
    // A step queues its successor as a new event, so one round of the loop handles A and leaves D
    // for the next.
    EXPECT_THAT(sequenceOf({"loggedOut", "destroy"}), ElementsAre("recorder_a:loggedOut", "recorder_a:destroy"));
    pumpUntilIdle();
    // A goes first, then the others in reverse list order: D, C, B.
    EXPECT_THAT(sequenceOf({"loggedOut", "destroy"}),
                ElementsAre("recorder_a:loggedOut", "recorder_a:destroy", "recorder_d:loggedOut",
                            "recorder_d:destroy", "recorder_c:loggedOut", "recorder_c:destroy",
                            "recorder_b:loggedOut", "recorder_b:destroy"));
    EXPECT_FALSE(WindowsMessageQueueHelper::quitRequested());
    // C and D lost their objects during their steps. The core plug-ins A and B keep theirs until
    // the run ends.
    EXPECT_EQ(container->nrPluginsLoaded(), 2u);

    // Called from the test's own code, so it counts as the host's notice. With no destruction
    // pending, it ends the run.
    EXPECT_EQ(runtime->destroyComplete(), S_OK);
    pumpUntilIdle();
    EXPECT_TRUE(WindowsMessageQueueHelper::quitRequested());
    EXPECT_EQ(container->nrPluginsLoaded(), 0u);
    EXPECT_EQ(journal.sequence("released").size(), 4u);
}

TEST_F(Lifecycle, ASilentExitSuppressesCrashReports)
{
    startAll(false);
    // The flag is set by the request itself, so it is checked without pumping.
    runtime->requestShutdown(true);
    EXPECT_TRUE(prt->suppress);
}

TEST_F(Lifecycle, EventsQueuedDuringTheShutdownRunBeforeTheNextPluginGoes)
{
    Journal::setSwitches("recorder_a.broadcastOnLoggedOut");
    startAll();
    runtime->requestShutdown(false);
    pumpUntilIdle();
    // A's broadcast is queued while its step runs, ahead of the event for the next step, so it is
    // delivered before D goes. A still hears it after its own destroy, because a core plug-in
    // keeps its object.
    EXPECT_THAT(sequenceOf({"loggedOut", "destroy", "onBroadcast"}),
                ElementsAre("recorder_a:loggedOut", "recorder_a:destroy", "recorder_a:onBroadcast",
                            "recorder_b:onBroadcast", "recorder_c:onBroadcast", "recorder_d:onBroadcast",
                            "recorder_d:loggedOut", "recorder_d:destroy", "recorder_c:loggedOut",
                            "recorder_c:destroy", "recorder_b:loggedOut", "recorder_b:destroy"));
}

TEST_F(Lifecycle, ASignOutDuringAnExitIsRefusedAndTheExitGoesOn)
{
    startAll();
    runtime->requestShutdown(false);
    // A refused request still returns S_OK; the refusal shows in the log and in the unchanged
    // event count.
    EXPECT_EQ(runtime->requestSignOut(), S_OK);
    EXPECT_TRUE(logged("Ombrix", 4, pid(" isCurrentlyLoggingOut, nothing to do!")));
    EXPECT_EQ(functionOf("isCurrentlyLoggingOut, nothing to do!"), "IOmbrixImpl::requestSignOut");
    EXPECT_EQ(dispatcher->pendingEventCount(), 1u);
    pumpUntilIdle();  // two events would renew each other for ever
    // Four destroys show that the exit kept its character: a sign-out would have spared A and B.
    EXPECT_EQ(journal.sequence("destroy").size(), 4u);
    runtime->destroyComplete();
    pumpUntilIdle();
    EXPECT_TRUE(WindowsMessageQueueHelper::quitRequested());
}

TEST_F(Lifecycle, SignOutTwiceInARowEndsNormallyAndTheNextSignOutIsHeard)
{
    startAll();
    EXPECT_EQ(runtime->requestSignOut(), S_OK);
    EXPECT_FALSE(prt->exit);
    EXPECT_TRUE(prt->signOut);
    // Dropped because the first sign-out still holds the claim, so one event stays queued.
    EXPECT_EQ(runtime->requestSignOut(), S_OK);
    EXPECT_EQ(dispatcher->pendingEventCount(), 1u);
    pumpUntilIdle();
    EXPECT_THAT(journal.sequence("destroy"), ElementsAre("recorder_d:destroy", "recorder_c:destroy"));
    EXPECT_EQ(container->nrPluginsLoaded(), 2u);
    runtime->destroyComplete();
    pumpUntilIdle();
    EXPECT_FALSE(WindowsMessageQueueHelper::quitRequested());

    // The step gave its claim back: a later request is worked off again.
    std::remove(journal.path().c_str());
    runtime->requestSignOut();
    pumpUntilIdle();
    // C and D were destroyed by the first sign-out, so just the two core plug-ins are asked this
    // time.
    EXPECT_THAT(journal.sequence("canShutdown"),
                ElementsAre("recorder_a:canShutdown", "recorder_b:canShutdown"));
    EXPECT_EQ(container->pendingShutdownEvent(), IPluginContainer::PendingShutdown::None);
}

TEST_F(Lifecycle, AVetoedRequestQueuesNothingAndLeavesSuppressAsItWas)
{
    Journal::setSwitches("recorder_b.vetoShutdownOnce");
    startAll();
    // Preset to the opposite of what requestShutdown(false) asks for. Starting from false, the
    // check below could not tell a write from no write.
    prt->suppress = true;
    runtime->requestShutdown(false);
    EXPECT_EQ(dispatcher->pendingEventCount(), 0u);
    EXPECT_TRUE(prt->suppress);
    EXPECT_FALSE(logged("Ombrix", 4, "shutdownEvent enqueued!"));
    // The claim must be given back after a veto, or the next request would be taken for a repeat
    // and dropped.
    EXPECT_EQ(container->pendingShutdownEvent(), IPluginContainer::PendingShutdown::None);
    pumpUntilIdle();
    EXPECT_THAT(journal.sequence("destroy"), IsEmpty());
}

TEST_F(Lifecycle, ADeferredDestructionEndsTheRunOnlyAtItsOwnNotice)
{
    // The notice record checked below is written at level 5, so the container's logger has to be
    // opened up for it.
    qel::setLogLevels("Ombrix-plugincontainer=5");
    Journal::setSwitches("recorder_c.deferDestroy");
    startAll();
    runtime->requestShutdown(false);
    pumpUntilIdle();
    runtime->destroyComplete();  // the host's
    pumpUntilIdle();
    // The host's notice alone is not enough while C's destruction is still pending.
    EXPECT_FALSE(WindowsMessageQueueHelper::quitRequested());

    // C reports from its own code: the runtime tells it from the host.
    auto complete = loadedSymbol<int (*)()>(plugins::recorderC, "RecorderCompleteDestroy");
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete(), 0);
    pumpUntilIdle();
    // The ID is looked up rather than written down. Finding it in the record proves that the
    // notice was put down to C and not to the host.
    int32_t idOfC = container->getPluginIdByDllName(orvaneutils::toWideString(plugins::recorderC));
    ASSERT_GE(idOfC, 0);
    EXPECT_TRUE(logged("Ombrix-plugincontainer", 5, "onDestroyComplete is received from plugin id: " +
                                                        std::to_string(idOfC)));
    EXPECT_TRUE(WindowsMessageQueueHelper::quitRequested());
    EXPECT_EQ(journal.sequence("released").size(), 4u);
}

TEST_F(Lifecycle, AShutdownStepWhoseDispatcherHasGoneDoesNothing)
{
    startAll(false);
    // The test does by hand what a request does, first the claim and then the preparation, so that
    // a step can be run without a dispatcher.
    ASSERT_EQ(container->claimShutdownEvent(false), IPluginContainer::PendingShutdown::None);
    bool ok = false;
    container->prepareShutdown(&ok);
    ASSERT_TRUE(ok);
    {
        // The inner scope destroys the step before the checks, so the claim is looked at after
        // both execute() and the destructor have run.
        shutdownPluginEvent step(container, std::weak_ptr<PluginEventDispatcher>(), false);
        step.execute();
    }
    // No plug-in was taken from the queue, yet the claim is free again.
    EXPECT_TRUE(container->isCurrentlyLoggingOut());
    EXPECT_THAT(journal.sequence("destroy"), IsEmpty());
    EXPECT_EQ(container->pendingShutdownEvent(), IPluginContainer::PendingShutdown::None);
}

// ---------------------------------------------------------------- after an exit's last step

// Between an exit's last step and the runtime's exit (here: a core plug-in
// still finishing its destruction), no request starts another shutdown: the
// plug-ins are not asked again, none is destroyed twice, and a sign-out cannot
// turn the exit into one that never quits.
TEST_F(Lifecycle, RequestsAfterAnExitsLastStepAreDroppedAndTheClientQuitsOnce)
{
    // A's pending destruction keeps the run open after the last step, which gives the requests
    // below their window.
    Journal::setSwitches("recorder_a.deferDestroy");
    startAll();
    runtime->requestShutdown(false);
    pumpUntilIdle();
    ASSERT_EQ(journal.sequence("destroy").size(), 4u);
    // The queue is empty, so this is false again. The refusals below must therefore rest on
    // something else, although their message still carries this name.
    EXPECT_FALSE(container->isCurrentlyLoggingOut());
    log.clear();

    struct Request {
        const char* name;
        std::function<void()> make;
        const char* function;  // of the "nothing to do" record
    };
    // A relaunch goes through requestShutdown, so its refusal is logged under that function's
    // name.
    const Request requests[] = {
        {"sign-out", [&] { runtime->requestSignOut(); }, "IOmbrixImpl::requestSignOut"},
        {"exit", [&] { runtime->requestShutdown(false); }, "IOmbrixImpl::requestShutdown"},
        {"relaunch", [&] { runtime->requestRelaunch(); }, "IOmbrixImpl::requestShutdown"},
    };
    for (const Request& request : requests) {
        SCOPED_TRACE(request.name);
        log.clear();
        request.make();
        EXPECT_TRUE(logged("Ombrix", 4, pid(" isCurrentlyLoggingOut, nothing to do!")));
        EXPECT_EQ(functionOf("isCurrentlyLoggingOut, nothing to do!"), request.function);
        EXPECT_FALSE(logged("Ombrix", 4, "shutdownEvent enqueued!"));
        pumpUntilIdle();
    }
    // The relaunch joined the exit.
    EXPECT_EQ(SystemUtils::restartRequestCount(), 1u);

    // A storm of exits while A finishes its destruction, and the host's notices.
    for (int i = 0; i < 500; ++i) {
        runtime->requestShutdown(false);
        // Sends ten host notices, at i = 0, 50 and so on up to 450. None may end the run while A
        // is pending.
        if (i % 50 == 0) runtime->destroyComplete();
    }
    pumpUntilIdle();
    EXPECT_FALSE(WindowsMessageQueueHelper::quitRequested());
    // These four are from the first request; the later ones asked no plug-in again.
    EXPECT_EQ(journal.sequence("canShutdown").size(), 4u);
    EXPECT_EQ(journal.sequence("destroy").size(), 4u);

    auto complete = loadedSymbol<int (*)()>(plugins::recorderA, "RecorderCompleteDestroy");
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete(), 0);
    pumpUntilIdle();
    EXPECT_TRUE(WindowsMessageQueueHelper::quitRequested());
    // The container logs this again for a notice that arrives after the end, so a single record
    // also shows that no host notice was still waiting.
    EXPECT_EQ(log.count("Ombrix-plugincontainer", 4, "Exiting Runtime"), 1u);
    EXPECT_EQ(journal.sequence("destroy").size(), 4u);
    EXPECT_EQ(journal.sequence("released").size(), 4u);
}

// ---------------------------------------------------------------- relaunch

class Relaunch : public Lifecycle {
protected:
    // The restarts recorded by the time the first plug-in was destroyed, or -1.
    int restartsAtFirstDestroy() const
    {
        // The offset 9 is the length of "restarts=", so "restarts=1" leaves "1" and gives 1.
        for (const auto& e : journal.entries())
            if (e.event == "destroy") return std::stoi(e.args.substr(e.args.find("restarts=") + 9));
        // Keeps "nothing was destroyed" apart from a real count of 0.
        return -1;
    }
};

TEST_F(Relaunch, IsRecordedOnceBeforeTheFirstPluginIsShutDown)
{
    startAll();
    EXPECT_EQ(runtime->requestRelaunch(), S_OK);
    EXPECT_EQ(SystemUtils::restartRequestCount(), 0u);  // queued, not yet run
    EXPECT_TRUE(logged("Ombrix", 4, pid(" relauchEvent enqueued!")));
    // The restart event is queued ahead of the first shutdown step and therefore runs before it.
    // The record from requestRelaunch itself comes last, after both.
    EXPECT_LT(positionOf("relauchEvent enqueued!"), positionOf("shutdownEvent enqueued!"));
    EXPECT_LT(positionOf("shutdownEvent enqueued!"), positionOf("shutdown requested!"));
    EXPECT_EQ(functionOf("shutdown requested!"), "IOmbrixImpl::requestRelaunch");
    EXPECT_TRUE(prt->exit);
    pumpUntilIdle();
    EXPECT_EQ(restartsAtFirstDestroy(), 1);
    EXPECT_EQ(SystemUtils::restartRequestCount(), 1u);
}

TEST_F(Relaunch, AVetoedRelaunchIsNotRecorded)
{
    Journal::setSwitches("recorder_b.vetoShutdownOnce");
    startAll();
    runtime->requestRelaunch();
    pumpUntilIdle();
    EXPECT_EQ(SystemUtils::restartRequestCount(), 0u);
    EXPECT_FALSE(logged("Ombrix", 4, "relauchEvent enqueued!"));
    // This record is written even after a veto, so it does not prove that a shutdown began.
    EXPECT_TRUE(logged("Ombrix", 4, pid(" shutdown requested!")));
}

TEST_F(Relaunch, DuringASignOutItIsRefusedAndNotRecorded)
{
    startAll();
    runtime->requestSignOut();
    runtime->requestRelaunch();
    EXPECT_TRUE(logged("Ombrix", 4, pid(" isCurrentlyLoggingOut, nothing to do!")));
    pumpUntilIdle();
    EXPECT_EQ(SystemUtils::restartRequestCount(), 0u);
    // The two are C and D. Four would mean that the relaunch had turned the sign-out into an exit.
    EXPECT_EQ(journal.sequence("destroy").size(), 2u);  // the sign-out went on alone
}

TEST_F(Relaunch, DuringAnExitItJoinsThatExit)
{
    startAll();
    runtime->requestShutdown(false);
    runtime->requestRelaunch();
    EXPECT_TRUE(logged("Ombrix", 4, pid(" relauchEvent enqueued!")));
    // One event is the exit's first step, the other the restart. The restart stands behind that
    // step here, so A may already be gone when it is recorded; the test checks just the total.
    EXPECT_EQ(dispatcher->pendingEventCount(), 2u);
    pumpUntilIdle();
    EXPECT_EQ(SystemUtils::restartRequestCount(), 1u);
    // One destroy for each plug-in: joining the exit did not start a second walk through the
    // queue.
    EXPECT_EQ(journal.sequence("destroy").size(), 4u);
}

}  // namespace
