#include "orvaneutils/windowsmessagequeuehelper.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qel/qellogger.h"
#include "testsupport.h"

namespace {

using Loop = orvaneutils::WindowsMessageQueueHelper;
using ombrix_test::pumpUntil;
using ombrix_test::UiLoopScope;

// Fails the test, and lets run() return, when run() has not returned in time.
class RunWatchdog {
public:
    RunWatchdog()
        : m_thread([this] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; })) {
                  m_fired = true;
                  Loop::postQuit(-1);
              }
          })
    {
    }
    ~RunWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
        EXPECT_FALSE(m_fired) << "run() did not return within 10 s";
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

TEST(UiLoop, TasksFromTwoThreadsRunOnceInPostingOrder)
{
    UiLoopScope scope;
    constexpr int kPerThread = 500;
    std::mutex postOrder;  // makes "posted before" well defined across the threads
    int nextTicket = 0;
    std::vector<int> ran;  // touched on the UI thread only
    std::thread::id ui = std::this_thread::get_id();
    std::atomic<int> offUiThread{0};

    auto poster = [&] {
        for (int i = 0; i < kPerThread; ++i) {
            std::lock_guard<std::mutex> lock(postOrder);
            int ticket = nextTicket++;
            Loop::dispatchForExecutionTr1([&, ticket] {
                if (std::this_thread::get_id() != ui) offUiThread++;
                ran.push_back(ticket);
            });
        }
    };
    std::thread a(poster), b(poster);
    // Serve while they post, so that posting and running overlap.
    pumpUntil([&] { return ran.size() == 2 * kPerThread; });
    a.join();
    b.join();
    Loop::runPending();

    ASSERT_EQ(ran.size(), 2u * kPerThread);
    for (int i = 0; i < 2 * kPerThread; ++i) ASSERT_EQ(ran[i], i);
    EXPECT_EQ(offUiThread.load(), 0);
}

TEST(UiLoop, UrgentTasksRunBeforeQueuedOnes)
{
    UiLoopScope scope;
    std::string order;
    Loop::dispatchForExecutionTr1([&] {
        order += 'a';
        // Posted while a queued task runs: still ahead of the queued rest.
        Loop::dispatchForExecutionUrgent([&] { order += 'U'; });
    });
    Loop::dispatchForExecutionTr1([&] { order += 'b'; });
    Loop::dispatchForExecutionTr1([&] { order += 'c'; });
    Loop::dispatchForExecutionUrgent([&] { order += '1'; });
    Loop::dispatchForExecutionUrgent([&] { order += '2'; });
    EXPECT_EQ(order, "") << "posting never runs a task at once";

    ombrix_test::pumpUntilIdle();
    EXPECT_EQ(order, "12aUbc");
}

// run() and a foreign loop serve a batch under one lock; the order is the
// same as task by task: urgent ones first, also those posted meanwhile, and
// what a task posts normally after what was queued before it.
TEST(UiLoop, EveryWayOfServingKeepsTheSameOrder)
{
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way == 0 ? "run" : way == 1 ? "serveReady" : "pumpUntilIdle");
        UiLoopScope scope;
        std::string order;
        Loop::dispatchForExecutionTr1([&] {
            order += 'a';
            Loop::dispatchForExecutionUrgent([&] { order += 'U'; });
            Loop::dispatchForExecutionTr1([&] { order += 'N'; });
        });
        Loop::dispatchForExecutionTr1([&] { order += 'b'; });
        Loop::postTask([&] { order += 'c'; });
        Loop::dispatchForExecutionUrgent([&] { order += '1'; });
        if (way == 0) {
            RunWatchdog watchdog;
            Loop::postQuit(0);
            EXPECT_EQ(Loop::run(), 0);
        } else if (way == 1) {
            while (!Loop::serveReady()) {
                if (order.size() == 6) Loop::postQuit(0);
            }
        } else {
            ombrix_test::pumpUntilIdle();
        }
        EXPECT_EQ(order, "1aUbcN");
    }
}

TEST(UiLoop, BlockingDispatchOnTheUiThreadRunsAtOnce)
{
    UiLoopScope scope;
    Loop::dispatchForExecutionTr1([] {});
    bool ran = false;
    Loop::dispatchForExecution_blockUntilExecutedTr1([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(Loop::pendingTasks(), 1u) << "the queued task was neither run nor skipped";
    EXPECT_THROW(Loop::dispatchForExecution_blockUntilExecutedTr1([] { throw std::runtime_error("here"); }),
                 std::runtime_error);
}

TEST(UiLoop, BlockingDispatchFromAnotherThreadWaitsAndPassesTheExceptionBack)
{
    UiLoopScope scope;
    qel::LogCapture log;
    std::thread::id ui = std::this_thread::get_id();
    std::atomic<bool> ranOnUi{false};
    std::atomic<int> valueSeenAfterReturn{-1};
    std::atomic<int> value{0};
    std::string error;
    std::atomic<bool> done{false};

    std::thread worker([&] {
        Loop::dispatchForExecution_blockUntilExecutedTr1([&] {
            ranOnUi = std::this_thread::get_id() == ui;
            value = 42;
        });
        valueSeenAfterReturn = value.load();
        try {
            Loop::dispatchForExecution_blockUntilExecutedTr1([] { throw std::runtime_error("task failed"); });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        done = true;
    });
    pumpUntil([&] { return done.load(); });
    worker.join();

    EXPECT_TRUE(ranOnUi.load());
    EXPECT_EQ(valueSeenAfterReturn.load(), 42);
    EXPECT_EQ(error, "task failed");
    // The exception went to the waiter, not to the loop's guard.
    EXPECT_FALSE(log.anyContains("escaped"));
}

TEST(UiLoop, WaiterIsReleasedWithAnErrorWhenTheLoopIsTornDown)
{
    UiLoopScope scope;
    std::atomic<bool> ran{false};
    std::string error;
    std::thread worker([&] {
        try {
            Loop::dispatchForExecution_blockUntilExecutedTr1([&] { ran = true; });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    });
    // Wait for the task to be queued, without serving it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Loop::pendingTasks() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(Loop::pendingTasks(), 1u);
    Loop::uninitialize();
    worker.join();
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(error, "The UI loop ended before a blocking task could run");
    EXPECT_FALSE(Loop::isInitialized());
}

TEST(UiLoop, QuitEndsRunOnceTheQueueIsEmpty)
{
    UiLoopScope scope;
    std::string order;
    Loop::dispatchForExecutionTr1([&] {
        order += 'a';
        Loop::postQuit(7);
        // Posted after the quit request: still served before run() returns.
        Loop::dispatchForExecutionTr1([&] { order += 'c'; });
    });
    Loop::dispatchForExecutionTr1([&] { order += 'b'; });
    int code;
    {
        RunWatchdog watchdog;
        code = Loop::run();
    }
    EXPECT_EQ(code, 7);
    EXPECT_EQ(order, "abc");
    EXPECT_FALSE(Loop::quitRequested()) << "the request is consumed";

    // A quit from another thread wakes a loop that waits for work.
    std::thread quitter([] { Loop::postQuit(3); });
    {
        RunWatchdog watchdog;
        code = Loop::run();
    }
    quitter.join();
    EXPECT_EQ(code, 3);
}

TEST(UiLoop, AnEscapingExceptionIsLoggedAndTheLoopGoesOn)
{
    UiLoopScope scope;
    qel::LogCapture log;
    bool after = false;
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    Loop::dispatchForExecutionTr1([held = std::move(held)] { (void)held; throw std::runtime_error("plug-in failed"); });
    Loop::dispatchForExecutionTr1([] { throw 42; });
    Loop::dispatchForExecutionTr1([&] { after = true; });

    EXPECT_EQ(Loop::runPending(), 3u);
    EXPECT_TRUE(after);
    EXPECT_TRUE(watch.expired()) << "a task that threw is destroyed after it ran";
    EXPECT_EQ(log.count("orvaneutils-UILoop", 2, "An exception escaped a task on the UI thread: plug-in failed"), 1u);
    EXPECT_EQ(log.count("orvaneutils-UILoop", 2, "An exception of unknown type escaped a task on the UI thread"), 1u);
}

TEST(UiLoop, TasksPostedBeforeInitialisationRunAfterItAndTearDownDropsTheRest)
{
    ASSERT_FALSE(Loop::isInitialized());
    bool early = false;
    Loop::dispatchForExecutionTr1([&] { early = true; });
    {
        UiLoopScope scope;
        EXPECT_TRUE(Loop::isInitialized());
        EXPECT_TRUE(Loop::isUiThread());
        Loop::runPending();
        EXPECT_TRUE(early);

        auto held = std::make_shared<int>(1);
        std::weak_ptr<int> watch = held;
        bool dropped = true;
        Loop::dispatchForExecutionTr1([&, held = std::move(held)] { (void)held; dropped = false; });
        Loop::uninitialize();
        EXPECT_TRUE(dropped);
        EXPECT_TRUE(watch.expired()) << "dropped tasks are destroyed";
        EXPECT_EQ(Loop::pendingTasks(), 0u);
    }
    EXPECT_FALSE(Loop::isInitialized());
    std::thread other([] { EXPECT_FALSE(Loop::isUiThread()); });
    other.join();
}

}  // namespace

namespace {

bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

}  // namespace

// A foreign main loop watches the descriptor and serves what is ready: in
// posting order, urgent tasks first, tasks posted meanwhile on its next turn,
// and a posted quit ends it once nothing is left.
TEST(UiLoop, AForeignLoopServesWhatIsReadyWhileTheDescriptorIsReadable)
{
    UiLoopScope scope;
    int fd = Loop::readyFd();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(readable(fd));

    std::vector<std::string> ran;
    Loop::dispatchForExecutionTr1([&] {
        ran.push_back("first");
        Loop::dispatchForExecutionTr1([&] { ran.push_back("posted by first"); });
    });
    Loop::dispatchForExecutionTr1([&] { ran.push_back("second"); });
    Loop::dispatchForExecutionUrgent([&] { ran.push_back("urgent"); });
    EXPECT_TRUE(readable(fd));

    EXPECT_FALSE(Loop::serveReady());
    EXPECT_EQ(ran, (std::vector<std::string>{"urgent", "first", "second"}));
    EXPECT_TRUE(readable(fd));  // the task posted meanwhile waits for the next turn
    EXPECT_FALSE(Loop::serveReady());
    EXPECT_EQ(ran.back(), "posted by first");
    EXPECT_FALSE(readable(fd));

    // A blocking dispatch from another thread is served the same way.
    std::atomic<bool> returned{false};
    std::thread other([&] {
        Loop::dispatchForExecution_blockUntilExecutedTr1([&] { ran.push_back("blocking"); });
        returned = true;
    });
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    EXPECT_FALSE(Loop::serveReady());
    other.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(ran.back(), "blocking");

    // A quit from another thread wakes the loop; the task queued before it still runs.
    std::thread([] {
        Loop::dispatchForExecutionTr1([] {});
        Loop::postQuit(3);
    }).join();
    EXPECT_TRUE(readable(fd));
    EXPECT_TRUE(Loop::serveReady());
    EXPECT_FALSE(Loop::quitRequested());  // consumed
    EXPECT_FALSE(readable(fd));
}

// The descriptor is kept from the first time it is asked for: tasks and a
// quit posted before then show on it at once.
TEST(UiLoop, TheDescriptorShowsWhatWaitedBeforeItWasFirstAskedFor)
{
    UiLoopScope scope;
    int ran = 0;
    Loop::dispatchForExecutionTr1([&] { ++ran; });
    int fd = Loop::readyFd();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(readable(fd));
    EXPECT_FALSE(Loop::serveReady());
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(readable(fd));
}

// Thousands of waiting tasks run once each, urgent ones first and the others
// in posting order, round after round, however the loop is served.
TEST(UiLoop, ManyWaitingTasksRunInOrderRoundAfterRound)
{
    UiLoopScope scope;
    constexpr int kTasks = 5000;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<int> ran, expected;
        for (int i = 0; i < kTasks; ++i) {
            Loop::postTask([&ran, i] { ran.push_back(i); });
            if (i % 1000 == 999) {
                Loop::dispatchForExecutionUrgent([&ran, i] { ran.push_back(-i); });
                expected.push_back(-i);
            }
        }
        for (int i = 0; i < kTasks; ++i) expected.push_back(i);
        if (round == 1) {
            RunWatchdog watchdog;
            Loop::postQuit(0);
            EXPECT_EQ(Loop::run(), 0);
        } else {
            EXPECT_EQ(Loop::runPending(), expected.size());
        }
        EXPECT_EQ(ran, expected);
        EXPECT_EQ(Loop::pendingTasks(), 0u);
    }
}
