// The runtime's thread contract under load: a plug-in's worker thread calls
// the IOmbrix slots over and over while the UI thread makes directed and
// queued facade calls with rules, plug-ins start and stop, and a sign-out and
// an exit are worked off. Plug-ins must only ever be called on the UI thread,
// no plug-in may be destroyed twice, and the road's records keep their order.
// Under ThreadSanitizer the run must also be free of reports (the build fails
// the test process when there is one).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>

#include "com/bstr.h"
#include "configwriter.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/ombrix.h"
#include "impl/container/ombrixconfig.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "ombrix/iombrix.h"
#include "ombrix/iorvanetoolbar.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/systemutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;
using orvaneutils::WindowsMessageQueueHelper;

constexpr const char* kToolbarIid = "{DAA0296E-B57E-427C-BC86-352E23D95432}";

// Whether no shutdown is under way and no event waits, as the UI thread saw
// it last; the worker reads it while it waits for its sign-out.
std::atomic<bool> s_idle{false};
int signedOut() { return s_idle.load() ? 1 : 0; }

class ThreadContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvaneutils::SystemUtils::setRestartRecordOnly(true);
        PluginSpec worker(OMBRIX_PLUGIN_STRESS_WORKER, true), core(plugins::recorderA, true),
            toolbarCore(plugins::toolbarA, true), nonCore(plugins::recorderC, false, "full"),
            toolbarNonCore(plugins::toolbarB, false, "full");
        toolbarCore.iids = {kToolbarIid};
        toolbarNonCore.iids = {kToolbarIid};
        config->loadPluginsFromConfig(
            orvaneutils::toWideString(writeConfig(dir, {worker, core, toolbarCore, nonCore, toolbarNonCore})));
        host = rmq_initializeAndStartOmbrix(0, nullptr, config);
        ASSERT_NE(host, nullptr);
        runtime = host->getIOmbrix();
        runtime->setProductMode(L"full");
        runtime->startNonCorePluginsForMode();
        runtime->notifyLogin();
        ASSERT_TRUE(pumpUntilIdle());
        ASSERT_EQ(runtime->QueryInterface(IID_IOrvaneToolbar, reinterpret_cast<void**>(&toolbar.p)), S_OK);
        toolbarOwner = static_cast<uint32_t>(
            host->container()->getPluginIdByDllName(orvaneutils::toWideString(plugins::toolbarA)));
    }
    void TearDown() override
    {
        toolbar.Release();
        runtime.Release();
        if (host) unInitializeOmbrix(host);
    }

    // One directed call to the core toolbar plug-in and one queued call to
    // every toolbar implementer, both with the metadata the worker's rule
    // rewrites.
    void facadeCalls()
    {
        ToolbarButtonDescriptor look;
        toolbar->addToolbarButton((toolbarOwner << 24) | 7, L"main", 5, 0, L"stress", look, nullptr, 0, 0);
        toolbar->addToolbarButton(0xFFFFFFFFu, L"main", 6, 0, L"stress", look, nullptr, 0, 0);
    }

    size_t positionOf(const std::vector<qel::LogRecord>& records, const std::string& text, bool last = false) const
    {
        size_t found = std::string::npos;
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].message.find(text) == std::string::npos) continue;
            found = i;
            if (!last) break;
        }
        return found;
    }

    UiLoopScope loop;
    std::string dir = scratchDir();
    Journal journal{dir};
    std::shared_ptr<OmbrixConfig> config = std::make_shared<OmbrixConfig>();
    qel::LogCapture log;
    Ombrix* host = nullptr;
    CComPtr<IOmbrix> runtime;
    CComPtr<IOrvaneToolbar> toolbar;
    uint32_t toolbarOwner = 0;
};

TEST_F(ThreadContract, AWorkersRequestsRunOnTheUiThreadWhileItsOwnWorkGoesOn)
{
    const int rounds = scaledRepeats(200, 40);
    auto start = loadedSymbol<int (*)(int, int (*)())>(OMBRIX_PLUGIN_STRESS_WORKER, "StressWorkerStart");
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start(rounds, &signedOut), 0);

    // The UI thread: facade calls between its tasks until the worker is done;
    // then, as a client does, it makes sure an exit is under way (the worker's
    // own may have been dropped while a sign-out was worked off) and sends its
    // destroy-complete notice once that exit has been worked off.
    std::shared_ptr<IPluginContainer> container = host->container();
    std::shared_ptr<PluginEventDispatcher> dispatcher = host->dispatcher();
    auto workerDone = [&] { return !journal.sequence("workerDone").empty(); };
    bool noticeSent = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int turns = 0;
    while (!WindowsMessageQueueHelper::quitRequested() && std::chrono::steady_clock::now() < deadline) {
        if (++turns % 4 == 0 && !workerDone()) facadeCalls();
        WindowsMessageQueueHelper::runPending();
        s_idle.store(!container->isCurrentlyLoggingOut() &&
                     container->pendingShutdownEvent() == IPluginContainer::PendingShutdown::None);
        if (!workerDone() || container->isCurrentlyLoggingOut() || dispatcher->pendingEventCount() != 0) continue;
        if (container->pendingShutdownEvent() != IPluginContainer::PendingShutdown::Exit) {
            runtime->requestShutdown(false);
        } else if (!noticeSent && WindowsMessageQueueHelper::pendingTasks() == 0) {
            runtime->destroyComplete();
            noticeSent = true;
        }
    }
    ASSERT_TRUE(WindowsMessageQueueHelper::quitRequested()) << "the run did not end";
    WindowsMessageQueueHelper::runUntilIdle(std::chrono::seconds(10));

    std::map<std::string, int> created, destroyed;
    bool sawRewrite = false;
    for (const auto& e : journal.entries()) {
        if (e.event == "workerDone") {
            EXPECT_FALSE(e.onUiThread);
            EXPECT_EQ(e.args, "rounds=" + std::to_string(rounds));
            continue;
        }
        if (e.event == "secureMismatch") ADD_FAILURE() << "read back a value never set: " << e.args;
        // Everything else is a call into a plug-in.
        EXPECT_TRUE(e.onUiThread) << e.plugin << ":" << e.event;
        if (e.event == "CreateInstance") ++created[e.plugin];
        if (e.event == "destroy") ++destroyed[e.plugin];
        if (e.event == "addToolbarButton" && e.args.find("type=rewritten") != std::string::npos) sawRewrite = true;
    }
    EXPECT_TRUE(sawRewrite) << "no facade call met the worker's rule";
    // The core recorder lives through every sign-out and is destroyed once,
    // by the exit; the non-core one once per object the sign-outs and the
    // product-mode starts made of it.
    EXPECT_EQ(created["recorder_a"], 1);
    EXPECT_EQ(destroyed["recorder_a"], 1);
    EXPECT_GE(created["recorder_c"], 2) << "no sign-out was worked off and followed by a new start";
    EXPECT_EQ(destroyed["recorder_c"], created["recorder_c"]);
    EXPECT_LE(orvaneutils::SystemUtils::restartRequestCount(), 1u);

    // The exit's records in the road's order: the request, its step event,
    // every plug-in's destruction, then the end of the run.
    auto records = log.records();
    size_t enqueued = positionOf(records, "shutdownEvent enqueued!", true);
    size_t requested = positionOf(records, "about to shutdownPlugins!", true);
    size_t lastDestroy = positionOf(records, "Destroying ", true);
    size_t exiting = positionOf(records, "Exiting Runtime");
    size_t posting = positionOf(records, "Posting to exit");
    ASSERT_NE(exiting, std::string::npos);
    EXPECT_LT(requested, enqueued);
    EXPECT_LT(enqueued, lastDestroy);
    EXPECT_LT(lastDestroy, exiting);
    EXPECT_LT(exiting, posting);
    EXPECT_EQ(host->nrPluginsLoaded(), 0u);
}

}  // namespace
