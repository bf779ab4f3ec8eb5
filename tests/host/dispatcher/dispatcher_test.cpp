// The event dispatcher: order, one event per pump task, life of queued events.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fakeconfig.h"
#include "impl/container/plugincontainer.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"
#include "testsupport.h"

using ombrix_test::pumpUntil;
using ombrix_test::pumpUntilIdle;
using ombrix_test::UiLoopScope;
using orvaneutils::WindowsMessageQueueHelper;

namespace {

// Drives a real dispatcher against the UI queue of the test thread. Events wrap small functions
// that record what ran, and a counter tells when they are destroyed. Enqueuing stores the event in
// the dispatcher and posts a separate task to the UI queue; nothing runs until the test pumps, and
// each task then takes the oldest event, whichever one it was posted for. Many checks therefore
// compare two numbers, the events waiting and the tasks waiting, which differ once one side is
// served or torn down alone.
const char* const kDispatcherLogger = "Ombrix-PluginEventDispatcher";

// Runs a function; counts its own destructions.
class FunctionEvent : public PluginEvent {
public:
    explicit FunctionEvent(std::function<void()> run, std::atomic<int>* destroyed = nullptr)
        : m_run(std::move(run)), m_destroyed(destroyed)
    {
    }
    ~FunctionEvent() override
    {
        // The counter belongs to the test and must outlive the event. It is atomic because the
        // last reference to an event can go on another thread.
        if (m_destroyed) ++*m_destroyed;
    }
    void execute() override { m_run(); }

private:
    std::function<void()> m_run;
    std::atomic<int>* m_destroyed;
};

std::shared_ptr<PluginEvent> event(std::function<void()> run, std::atomic<int>* destroyed = nullptr)
{
    return std::make_shared<FunctionEvent>(std::move(run), destroyed);
}

class DispatcherTest : public ::testing::Test {
protected:
    // Declared first, so the UI loop exists before the dispatcher and is torn down after it.
    UiLoopScope loop;
    std::shared_ptr<PluginEventDispatcher> dispatcher = std::make_shared<PluginEventDispatcher>();
    qel::LogCapture log;
};

}  // namespace

TEST_F(DispatcherTest, EventsFromSeveralThreadsRunOnTheUiThreadInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::vector<int>> ran(kThreads);  // touched only on the UI thread
    std::atomic<int> offUiThread{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        // t and i are captured by value because the loops go on changing them; the rest can go by
        // reference, as the threads are joined and the events run before the test ends.
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                dispatcher->enqueueEvent(event([&, t, i] {
                    if (!WindowsMessageQueueHelper::isUiThread()) ++offUiThread;
                    ran[t].push_back(i);
                }));
        });
    }
    for (auto& p : producers)
        p.join();
    // Waits for all 4 * 200 = 800 events, as one pass over the queue need not be enough.
    pumpUntil([&] {
        size_t total = 0;
        for (const auto& r : ran)
            total += r.size();
        return total == kThreads * kEach;
    });
    EXPECT_EQ(offUiThread.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(ran[t].size(), static_cast<size_t>(kEach));
        // Only the order within one producer is fixed; how the four interleave is left open.
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(ran[t][i], i);
    }
    EXPECT_EQ(dispatcher->pendingEventCount(), 0u);
}

TEST_F(DispatcherTest, EachPumpTaskRunsOneEventAndAnEmptyQueueDoesNothing)
{
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i)
        dispatcher->enqueueEvent(event([&, i] { ran.push_back(i); }));
    EXPECT_TRUE(ran.empty());  // never inside enqueueEvent, not even on the UI thread
    EXPECT_EQ(dispatcher->pendingEventCount(), 3u);
    EXPECT_EQ(WindowsMessageQueueHelper::pendingTasks(), 3u);

    // Called directly, this takes event 0 but uses up none of the three posted tasks, which leaves
    // three tasks for two events.
    dispatcher->pumpNextDispatcherTask();  // as a task would
    EXPECT_EQ(ran, (std::vector<int>{0}));
    EXPECT_EQ(dispatcher->pendingEventCount(), 2u);

    // Three tasks for two events: the last finds the queue empty.
    EXPECT_EQ(WindowsMessageQueueHelper::runPending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dispatcher->pendingEventCount(), 0u);
    dispatcher->pumpNextDispatcherTask();
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(DispatcherTest, AnEventThatEnqueuesAnotherPutsItAtTheBackWithItsOwnTask)
{
    std::vector<std::string> ran;
    dispatcher->enqueueEvent(event([&] {
        ran.push_back("first");
        dispatcher->enqueueEvent(event([&] { ran.push_back("third"); }));
        // The task running this event has already left the queue, so the two counted are those of
        // "second" and "third".
        EXPECT_EQ(WindowsMessageQueueHelper::pendingTasks(), 2u);
    }));
    dispatcher->enqueueEvent(event([&] { ran.push_back("second"); }));
    // A pass runs only the tasks present when it starts: "third", posted during the pass, waits
    // for the next one.
    EXPECT_EQ(WindowsMessageQueueHelper::runPending(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(WindowsMessageQueueHelper::runPending(), 1u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(DispatcherTest, WarnsOnlyWhileTheContainerIsAliveAndNotInitialised)
{
    const std::string warning = "Plugins not started yet, some runtime message may get lost.";
    int ran = 0;
    dispatcher->enqueueEvent(event([&] { ++ran; }));  // no container yet
    EXPECT_FALSE(log.contains(kDispatcherLogger, 1, warning));

    auto container = std::make_shared<PluginContainer>();
    dispatcher->setPluginContainer(container);
    dispatcher->enqueueEvent(event([&] { ++ran; }));
    EXPECT_EQ(log.count(kDispatcherLogger, 1, warning), 1u);
    bool fromEnqueue = false;
    // The text alone is not enough: the record must also name enqueueEvent as the function that
    // logged it.
    for (const auto& r : log.records())
        if (r.message == warning) fromEnqueue = r.function == "PluginEventDispatcher::enqueueEvent";
    EXPECT_TRUE(fromEnqueue);

    // A null runtime and an empty configuration are enough for the container to count as
    // initialised, so the next enqueue adds no warning.
    container->initializeAndLoadPlugins(nullptr, std::make_shared<ombrix_test::FakeConfig>());
    dispatcher->enqueueEvent(event([&] { ++ran; }));
    // From here the container is gone, which is treated like never having set one: the count stays
    // at 1.
    container.reset();
    dispatcher->enqueueEvent(event([&] { ++ran; }));
    EXPECT_EQ(log.count(kDispatcherLogger, 1, warning), 1u);

    pumpUntilIdle();
    EXPECT_EQ(ran, 4);  // the warned event is delivered all the same
}

TEST_F(DispatcherTest, EventsWaitWithoutTasksUntilTheUiQueueIsReady)
{
    // With the UI queue down, an enqueue can store its event but not post a task for it.
    WindowsMessageQueueHelper::uninitialize();
    std::vector<int> ran;
    dispatcher->enqueueEvent(event([&] { ran.push_back(1); }));
    dispatcher->enqueueEvent(event([&] { ran.push_back(2); }));
    WindowsMessageQueueHelper::initialize();
    // Bringing the queue back posts nothing for the two events already waiting.
    EXPECT_EQ(WindowsMessageQueueHelper::pendingTasks(), 0u);
    EXPECT_EQ(dispatcher->pendingEventCount(), 2u);

    // A later enqueue's task takes the oldest event.
    dispatcher->enqueueEvent(event([&] { ran.push_back(3); }));
    // Three events now share one task, so event 1 runs and events 2 and 3 stay behind.
    EXPECT_EQ(WindowsMessageQueueHelper::runPending(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(dispatcher->pendingEventCount(), 2u);
}

TEST_F(DispatcherTest, DestroyedWithEventsQueuedNoneRunNoneLeak)
{
    std::atomic<int> destroyed{0};
    int ran = 0;
    for (int i = 0; i < 5; ++i)
        dispatcher->enqueueEvent(event([&] { ++ran; }, &destroyed));
    EXPECT_EQ(destroyed.load(), 0);
    // The test kept no reference to the events, so the dispatcher's queue is their only owner and
    // all five go with it.
    dispatcher.reset();
    EXPECT_EQ(destroyed.load(), 5);
    // The five pump tasks still reach the loop and find no dispatcher.
    EXPECT_EQ(WindowsMessageQueueHelper::runPending(), 5u);
    EXPECT_EQ(ran, 0);
}

TEST_F(DispatcherTest, AnExceptionInAnEventIsLoggedAndPumpingGoesOn)
{
    std::atomic<int> destroyed{0};
    int ran = 0;
    dispatcher->enqueueEvent(event([] { throw std::runtime_error("event failed"); }, &destroyed));
    // Not derived from std::exception, so it has no text to log and takes the "unknown exception"
    // path.
    dispatcher->enqueueEvent(event([] { throw 42; }, &destroyed));
    dispatcher->enqueueEvent(event([&] { ++ran; }, &destroyed));
    pumpUntilIdle();
    EXPECT_EQ(ran, 1);
    // An event that threw is released like one that succeeded: two failures and one success make
    // 3.
    EXPECT_EQ(destroyed.load(), 3);
    EXPECT_TRUE(log.contains(kDispatcherLogger, 2, "event dropped: event failed"));
    EXPECT_TRUE(log.contains(kDispatcherLogger, 2, "event dropped: unknown exception"));
    EXPECT_FALSE(log.contains("orvaneutils-UILoop", 0, ""));  // nothing reached the loop's own guard
}

TEST_F(DispatcherTest, NullEventsAreIgnoredAndTheHostValueIsKept)
{
    dispatcher->enqueueEvent(nullptr);
    EXPECT_EQ(dispatcher->pendingEventCount(), 0u);
    EXPECT_EQ(WindowsMessageQueueHelper::pendingTasks(), 0u);
    EXPECT_EQ(dispatcher->hostValue(), 0u);
    dispatcher->setHostValue(77);
    EXPECT_EQ(dispatcher->hostValue(), 77u);
}

// The dispatcher's last reference may go inside one of its events (a host torn
// down by a queued call): that event ends with the dispatcher still there, the
// events behind it go unrun after it, and their tasks find nothing.
TEST_F(DispatcherTest, ItsLastReferenceGoingInsideAnEventEndsItOnlyAfterThatEvent)
{
    std::atomic<int> destroyed{0};
    std::vector<std::string> ran;
    // A weak reference, since a strong one would keep the dispatcher alive and defeat the test.
    std::weak_ptr<PluginEventDispatcher> watch = dispatcher;
    dispatcher->enqueueEvent(event(
        [&] {
            ran.push_back("first");
            // Drops the test's only strong reference while the dispatcher is still pumping. It
            // survives to the end of this event only if the running task holds a reference of its
            // own, which the next two lines record.
            dispatcher.reset();
            ran.push_back(watch.expired() ? "dispatcher gone inside its event" : "dispatcher kept");
            ran.push_back(destroyed.load() == 0 ? "queued events kept" : "queued events destroyed inside it");
        },
        &destroyed));
    for (int i = 0; i < 3; ++i) dispatcher->enqueueEvent(event([&] { ran.push_back("behind"); }, &destroyed));
    // The first task runs the event; the three behind it count as run although they find no
    // dispatcher.
    EXPECT_EQ(WindowsMessageQueueHelper::runPending(), 4u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "dispatcher kept", "queued events kept"}));
    EXPECT_TRUE(watch.expired());
    // The event that ran plus the three that never did.
    EXPECT_EQ(destroyed.load(), 4);
}

// The last reference may go on another thread while the UI thread works the
// queue, and tasks may be dropped unrun by the loop's teardown: every event
// runs at most once and is destroyed exactly once.
TEST_F(DispatcherTest, ItsLastReferenceGoingOnAnotherThreadWhileTheUiThreadPumps)
{
    const int rounds = ombrix_test::scaledRepeats(300, 40);
    for (int round = 0; round < rounds; ++round) {
        std::atomic<int> destroyed{0}, ran{0};
        auto doomed = std::make_shared<PluginEventDispatcher>();
        for (int i = 0; i < 8; ++i) doomed->enqueueEvent(event([&] { ++ran; }, &destroyed));
        // The move empties the outer pointer, so the thread holds the test's only reference. The
        // lambda is mutable because reset() changes its captured copy.
        std::thread other([doomed = std::move(doomed)]() mutable { doomed.reset(); });
        // Even rounds pump while the other thread lets go; odd rounds leave the tasks until after
        // the join.
        if (round % 2 == 0) WindowsMessageQueueHelper::runPending();
        other.join();
        // With the parity above, six rounds cover each pairing: round 0 pumps and then tears down,
        // 1 only runs the leftovers, 2 pumps and runs them, 3 only tears down.
        if (round % 3 == 0) {
            WindowsMessageQueueHelper::uninitialize();  // drops the tasks left
            WindowsMessageQueueHelper::initialize();
        } else {
            WindowsMessageQueueHelper::runPending();
        }
        EXPECT_EQ(WindowsMessageQueueHelper::pendingTasks(), 0u);
        EXPECT_EQ(destroyed.load(), 8);
        // How many run depends on who wins the race, from none to all 8, so only the upper bound
        // is checked.
        EXPECT_LE(ran.load(), 8);
    }
}
