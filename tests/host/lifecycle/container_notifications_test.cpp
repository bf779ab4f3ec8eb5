// The container's notifications: login, broadcast, a plug-in's own call
// handed back, the application state and the default action. Each reaches
// the running plug-ins in list order and skips the entries without an object.
#include "com/bstr.h"
#include "lifecyclefixture.h"
#include "ombrix/orvaneselectioncontext.h"
#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using namespace ombrix_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A, B and C run; D is configured but not created.
class Notifications : public FourPlugins {
protected:
    void SetUp() override
    {
        FourPlugins::SetUp();
        startAll();
        d->instance->Release();
        d->instance = nullptr;
        std::remove(journal.path().c_str());
    }
};

TEST_F(Notifications, LoginTellsEveryRunningPluginAndListensForTheCommandLineEachTime)
{
    qel::setLogLevels(std::string(kContainerLogger) + "=5");
    EXPECT_EQ(container->loginPlugins(), 0);
    EXPECT_THAT(journal.sequence("loggedIn"),
                ElementsAre("recorder_a:loggedIn", "recorder_b:loggedIn", "recorder_c:loggedIn"));
    EXPECT_TRUE(logged(5, "Calling loggedIn: recorder_b"));
    EXPECT_FALSE(logged(5, "Calling loggedIn: recorder_d"));

    // The listener is registered by a task of its own, after the login.
    auto listening = [&] {
        for (const auto& r : orvaneutils::CommandLineHelper::registrations())
            if (r.parameter == L"-URI" && r.observer.lock().get() == container.get()) return true;
        return false;
    };
    EXPECT_FALSE(listening());
    pumpUntilIdle();
    EXPECT_TRUE(listening());

    container->loginPlugins();
    EXPECT_EQ(journal.sequence("loggedIn").size(), 6u);
    EXPECT_EQ(orvaneutils::WindowsMessageQueueHelper::pendingTasks(), 1u);
}

TEST_F(Notifications, BroadcastReachesEveryRunningPluginWithTheWholeText)
{
    BSTR message = SysAllocStringLen(L"two\0parts", 9);
    EXPECT_EQ(container->broadcast(message), 0);
    SysFreeString(message);
    EXPECT_THAT(journal.sequence("onBroadcast"),
                ElementsAre("recorder_a:onBroadcast", "recorder_b:onBroadcast", "recorder_c:onBroadcast"));
    EXPECT_EQ(journal.entries().front().args, std::string("two\0parts", 9));
}

TEST_F(Notifications, InvokePluginCallsOnlyTheRunningPluginWithThatId)
{
    struct Case {
        uint32_t id;
        HRESULT result;
        const char* called;  // empty for nobody
    };
    const Case cases[] = {
        {1, S_OK, "recorder_b:onDelegateLocal"},
        {3, E_FAIL, ""},            // D is not running
        {0xFFFFFFFFu, E_FAIL, ""},  // not a plug-in
        {0x101u, E_FAIL, ""},       // the full ID is compared
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.id);
        std::remove(journal.path().c_str());
        CComBSTR text(L"again");
        EXPECT_EQ(container->invokePlugin(test.id, text.m_str, 7, -8), test.result);
        if (*test.called) {
            EXPECT_THAT(journal.sequence(), ElementsAre(test.called));
            EXPECT_EQ(journal.entries().front().args, "again,7,-8");
        } else {
            EXPECT_THAT(journal.sequence(), IsEmpty());
        }
    }
}

TEST_F(Notifications, AppStateChangeHoldsAReferenceDuringEachCall)
{
    EXPECT_EQ(container->notifyAppStateChanged(5), 0);
    auto entries = journal.entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& e : entries) EXPECT_EQ(e.args, "5,refs=2") << e.plugin;
    for (auto& p : {a, b, c}) EXPECT_EQ(refCount(p->instance), 1u);
}

TEST_F(Notifications, DefaultActionStopsAtTheFirstPluginThatHandlesIt)
{
    struct Case {
        const char* switches;
        std::vector<std::string> called;
    };
    const Case cases[] = {
        {"", {"recorder_a", "recorder_b", "recorder_c"}},
        {"recorder_b.handleDefaultAction", {"recorder_a", "recorder_b"}},
        {"recorder_a.handleDefaultAction,recorder_c.handleDefaultAction", {"recorder_a"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.switches);
        Journal::setSwitches(test.switches);
        std::remove(journal.path().c_str());
        auto context = std::make_shared<OrvaneSelectionContextStruct>();
        CComBSTR text(L"open");
        EXPECT_EQ(container->fireDefaultAction(context, text.m_str), 0);
        std::vector<std::string> called;
        for (const auto& e : journal.entries()) {
            called.push_back(e.plugin);
            EXPECT_EQ(e.args, "context,open,handled=0");  // nobody before had handled it
        }
        EXPECT_EQ(called, test.called);
        EXPECT_EQ(context.use_count(), 1);  // no copy is left behind
    }
}

}  // namespace
