// The hang detector through its seams: sleeps are recorded and return at once,
// heartbeats are kept until the test lets "the UI thread" run them, watchdog
// threads are real threads the test joins, and the question goes to the
// platform's prompt hook.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "impl/prt/hangdetector.h"
#include "impl/prt/prt_resources.h"
#include "orvaneutils/messagebox.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"
#include "testsupport.h"

namespace {

// Stands in for the problem-report launcher. It only counts hang reports and plays back the
// crashing flag; both are atomic because the watchdog thread uses them while the test thread reads
// or sets them.
class FakePrt : public OrvanePrt {
public:
    void startOrvanePrtBecauseOfUIHang() override { hangReports.fetch_add(1); }
    void DoInitliazePRT() override {}
    void waitForSetUp() override {}
    void setPRTConfig(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void setEnablePRT(const std::wstring&) override {}
    void StartProblemReport(int32_t, int32_t) override {}
    void setExit(bool) override {}
    void setSignOut(bool) override {}
    void setSuppress(bool) override {}
    bool isReportingCrash() const override { return crashing.load(); }

    std::atomic<int> hangReports{0};
    std::atomic<bool> crashing{false};
};

// Replaces the four places where the detector touches time or threads. The mutex guards the
// recorded sleeps, the heartbeats and the thread list, since the watchdog and the test thread use
// them at the same time.
class ScriptedDetector : public HangDetector {
public:
    using HangDetector::HangDetector;

    // Called in every sleep with its index (0 for the first of the test).
    std::function<void(size_t)> onSleep;
    // Counts the sleeps of all watches together, not of each one: with 7, a first watch of six
    // sleeps leaves a single sleep for the restarted one.
    size_t sleepLimit = 100;  // keepRunning turns false after this many sleeps

    void sleep(uint32_t milliseconds) override
    {
        size_t index;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            sleeps.push_back(milliseconds);
            index = sleeps.size() - 1;
        }
        // Called after the lock is released: the callbacks take the same mutex through
        // answerHeartbeats(), and locking it twice on one thread would deadlock.
        if (onSleep) onSleep(index);
    }
    bool keepRunning() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With a limit of 5 this turns false once the fifth sleep is recorded. The base class is
        // still asked, so stop() ends a scripted watch before its limit.
        return sleeps.size() < sleepLimit && HangDetector::keepRunning();
    }
    void dispatchToUiThread(std::function<void()> task) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heartbeats.push_back(std::move(task));
    }
    void executeOnNewThread(std::function<void()> task) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++threadsStarted;
        // The thread is kept rather than detached, so that joinAll() can wait for it. The lock is
        // held while it is added because a watchdog thread may itself start the next one.
        m_threads.emplace_back(std::move(task));
    }

    // Runs the heartbeats posted so far, as the UI thread would; how many ran.
    size_t answerHeartbeats()
    {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Takes the whole batch out under the lock and runs it afterwards, so a heartbeat is
            // free to call back into the detector, and one posted meanwhile waits for the next
            // call.
            due.swap(m_heartbeats);
        }
        for (auto& heartbeat : due) heartbeat();
        return due.size();
    }
    size_t pendingHeartbeats()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_heartbeats.size();
    }
    // Joins every watchdog thread, also those started while joining.
    void joinAll()
    {
        // A watch that restarts adds its new thread before its own thread ends. Once a batch is
        // joined, its successors are therefore already in the list, and an empty list means that
        // no watch is left.
        while (true) {
            std::vector<std::thread> threads;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                threads.swap(m_threads);
            }
            if (threads.empty()) return;
            for (auto& t : threads) t.join();
        }
    }
    std::vector<uint32_t> recordedSleeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return sleeps;
    }
    void dropHeartbeats()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The queued heartbeats hold the detector, which owns the queue. Without this step the
        // cycle would keep the detector alive after the test.
        m_heartbeats.clear();
    }

    std::vector<uint32_t> sleeps;
    int threadsStarted = 0;

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_heartbeats;
    std::vector<std::thread> m_threads;
};

struct PromptLog {
    std::mutex mutex;
    std::vector<orvaneutils::PromptRequest> requests;
    void add(const orvaneutils::PromptRequest& r)
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(r);
    }
};

class HangDetectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_prt = std::make_shared<FakePrt>();
        m_detector = std::make_shared<ScriptedDetector>(m_prt);
    }
    void TearDown() override
    {
        // The hook refers to this fixture, so it is removed before the fixture goes away.
        orvaneutils::Prompt::setHook(nullptr);
        m_detector->dropHeartbeats();  // they hold the detector
    }
    void answerPrompts(int answer)
    {
        orvaneutils::Prompt::setHook([this, answer](const orvaneutils::PromptRequest& r) {
            m_prompts.add(r);
            return answer;
        });
    }
    std::vector<uint32_t> run()
    {
        // Joining first means that the returned list is complete and that the prompts and log
        // records can be checked without a race.
        m_detector->start();
        m_detector->joinAll();
        return m_detector->recordedSleeps();
    }

    std::shared_ptr<FakePrt> m_prt;
    std::shared_ptr<ScriptedDetector> m_detector;
    PromptLog m_prompts;
};

constexpr const char* kLogger = "Ombrix-HangDetector";

TEST_F(HangDetectorTest, AnsweredHeartbeatsKeepFiveSecondsAndLogNothing)
{
    qel::LogCapture capture;
    answerPrompts(IDNO);
    m_detector->sleepLimit = 5;
    // The heartbeat is posted before the sleep, so answering inside each sleep means that no cycle
    // ends with a miss.
    m_detector->onSleep = [this](size_t) { m_detector->answerHeartbeats(); };
    EXPECT_EQ((std::vector<uint32_t>{5000, 5000, 5000, 5000, 5000}), run());
    EXPECT_EQ(0u, capture.count(kLogger, 0, "Missed a heartbeat"));
    EXPECT_TRUE(m_prompts.requests.empty());
    EXPECT_EQ(1, m_detector->threadsStarted);
}

TEST_F(HangDetectorTest, ALateAnswerResetsTheCountAndTheSleep)
{
    qel::LogCapture capture;
    answerPrompts(IDNO);
    m_detector->sleepLimit = 4;
    // The sleep is 5 seconds plus 2 for each miss: two silent cycles give 7000 and 9000. The
    // answer in the third sleep (index 2) sets the count back to 0, so the fourth is 5000 again.
    m_detector->onSleep = [this](size_t index) {
        if (index == 2) m_detector->answerHeartbeats();  // during the third cycle
    };
    EXPECT_EQ((std::vector<uint32_t>{5000, 7000, 9000, 5000}), run());
    EXPECT_TRUE(capture.contains(kLogger, 4, "Missed a heartbeat message, miss count: 2. Sleeping for 9 seconds."));
    EXPECT_EQ(2u, capture.count(kLogger, 4, "Missed a heartbeat message"));
}

TEST_F(HangDetectorTest, SixMissesAskTheUserAndNoRestartsTheWatch)
{
    qel::LogCapture capture;
    answerPrompts(IDNO);
    m_detector->sleepLimit = 7;  // the restarted loop ends after its first sleep
    // The whole first watch: 60 s of silence, then the question; the new loop
    // starts with an answered cycle.
    EXPECT_EQ((std::vector<uint32_t>{5000, 7000, 9000, 11000, 13000, 15000, 5000}), run());

    // Misses 1 to 5 each log the length of the next sleep: miss 1 gives 5 + 2 * 1 = 7 seconds,
    // miss 5 gives 15. The sixth asks the question instead, so it has no such line.
    for (uint32_t miss = 1; miss <= 5; ++miss) {
        std::string text = "Missed a heartbeat message, miss count: " + std::to_string(miss) + ". Sleeping for " +
                           std::to_string(5 + 2 * miss) + " seconds.";
        EXPECT_EQ(1u, capture.count(kLogger, 4, text)) << text;
    }
    EXPECT_EQ(5u, capture.count(kLogger, 4, "Missed a heartbeat message"));
    EXPECT_EQ(1u, capture.count(kLogger, 2,
                                "It seems that the UE thread is too busy or it is hung. Ask confirmation from the user "
                                "what to do."));
    ASSERT_EQ(1u, m_prompts.requests.size());
    const auto& prompt = m_prompts.requests[0];
    EXPECT_EQ(L"Halvo Orvane appears to be unresponsive. Would you like to end the application?", prompt.text);
    EXPECT_EQ(L"Halvo Orvane is unresponsive", prompt.caption);
    EXPECT_EQ(0x2134u, prompt.style);
    EXPECT_EQ(0, prompt.owner);
    EXPECT_EQ(0, m_prt->hangReports.load());
    // The restart after a No runs on a new watchdog thread, not in a loop on the old one.
    EXPECT_EQ(2, m_detector->threadsStarted);
    EXPECT_EQ(7u, m_detector->pendingHeartbeats()) << "a heartbeat is posted in every cycle";
}

TEST_F(HangDetectorTest, YesHandsTheHangToTheProblemReportAndDoesNotRestart)
{
    answerPrompts(IDYES);
    // The sleep limit is left at 100 here, so it is the Yes that ends the watch after six sleeps.
    EXPECT_EQ(6u, run().size());
    EXPECT_EQ(1, m_prt->hangReports.load());
    EXPECT_EQ(1, m_detector->threadsStarted);
    ASSERT_EQ(1u, m_prompts.requests.size());
    // The quit that closes the question is posted to a thread, so the request must carry the ID of
    // the thread that waits in it.
    EXPECT_NE(0u, m_prompts.requests[0].threadId);
}

TEST_F(HangDetectorTest, AUiThreadThatRecoversClosesTheQuestionAndTheWatchRestarts)
{
    qel::LogCapture capture;
    std::promise<void> asked;
    std::atomic<bool> cancelled{false};
    orvaneutils::Prompt::setHook([&](const orvaneutils::PromptRequest& r) {
        m_prompts.add(r);
        asked.set_value();
        // Stays in the question until it is cancelled or 10 seconds have passed. The result tells
        // the two apart, so a timeout fails the test rather than looking like a cancelled
        // question.
        cancelled = r.waitForCancel(std::chrono::seconds(10));
        return IDYES;  // too late: the box was closed first
    });
    m_detector->sleepLimit = 7;
    m_detector->start();
    // The heartbeats may be answered only once the question is open; earlier they would just reset
    // the miss count.
    asked.get_future().wait();
    EXPECT_TRUE(m_detector->isHangDialogShowing());
    // The UI thread answers at last: every queued heartbeat runs; the first
    // closes the question through WM_QUIT to the watchdog thread.
    EXPECT_EQ(6u, m_detector->answerHeartbeats());
    m_detector->joinAll();

    EXPECT_TRUE(cancelled.load());
    // The hook returned IDYES after the cancel, so a count of 0 shows that this answer was
    // discarded.
    EXPECT_EQ(0, m_prt->hangReports.load());
    EXPECT_EQ(2, m_detector->threadsStarted);
    std::vector<uint32_t> sleeps = m_detector->recordedSleeps();
    ASSERT_EQ(7u, sleeps.size());
    EXPECT_EQ(5000u, sleeps.back()) << "the new watch starts with 0 misses and 5 seconds";
    EXPECT_TRUE(capture.contains(kLogger, 4, "Enter - hangDetectionCallback()"));
    EXPECT_TRUE(capture.contains(kLogger, 4, "Leave - hangDetectionCallback()"));
    EXPECT_EQ(0u, capture.count(kLogger, 2, "PostThreadMessage() failed"));
}

class UnpostableDetector : public ScriptedDetector {
public:
    using ScriptedDetector::ScriptedDetector;
    // Fails the way a post to a vanished thread would. errno is set because the detector's log
    // record ends with its text, "No such process".
    bool postQuit(uint32_t) override
    {
        errno = ESRCH;
        return false;
    }
};

TEST(HangDetectorFailures, AFailedQuitIsLoggedAndTheQuestionStays)
{
    auto prt = std::make_shared<FakePrt>();
    auto detector = std::make_shared<UnpostableDetector>(prt);
    qel::LogCapture capture;
    std::promise<void> asked, answered;
    // The hook waits on this future, which keeps the question open until the test decides to
    // answer it.
    std::shared_future<void> mayAnswer = answered.get_future().share();
    orvaneutils::Prompt::setHook([&](const orvaneutils::PromptRequest&) {
        asked.set_value();
        mayAnswer.wait();
        return IDNO;
    });
    detector->sleepLimit = 7;
    detector->start();
    asked.get_future().wait();
    // Runs the heartbeats on this thread, so the failed post has already happened when the next
    // line looks at the question.
    detector->answerHeartbeats();
    EXPECT_TRUE(detector->isHangDialogShowing()) << "the question closed without the user";
    // The user's own answer is now the only way out of the question. Without it the watchdog
    // thread would never end and joinAll() would block.
    answered.set_value();
    detector->joinAll();
    EXPECT_TRUE(capture.contains(kLogger, 2, "PostThreadMessage() failed : No such process"));
    // The hook refers to local variables of this test, so it must not outlive them.
    orvaneutils::Prompt::setHook(nullptr);
    detector->dropHeartbeats();
}

TEST_F(HangDetectorTest, NoMissIsCountedWhileACrashIsBeingReported)
{
    qel::LogCapture capture;
    answerPrompts(IDYES);
    // No heartbeat is answered in this test, so without the flag the sixth sleep would lead to a
    // question and to a hang report.
    m_prt->crashing = true;
    m_detector->sleepLimit = 10;
    // The vector holds ten sleeps of 5000: the interval does not grow as long as no miss is
    // counted.
    EXPECT_EQ(std::vector<uint32_t>(10, 5000), run());
    EXPECT_EQ(0u, capture.count(kLogger, 0, "Missed a heartbeat"));
    EXPECT_TRUE(m_prompts.requests.empty());
    EXPECT_EQ(0, m_prt->hangReports.load());
}

// Only the sleeps are scripted: stop() must end a real watchdog thread.
class SleepyDetector : public HangDetector {
public:
    using HangDetector::HangDetector;
    // Drops the heartbeat instead of queueing it. A queued one would hold the detector and spoil
    // the use counts checked below.
    void dispatchToUiThread(std::function<void()>) override {}
};

TEST(HangDetectorStop, StopEndsTheWatchAndTheThreadLetsGoOfTheDetector)
{
    auto prt = std::make_shared<FakePrt>();
    auto detector = std::make_shared<SleepyDetector>(prt);
    detector->start();
    detector->stop();  // wakes the 5-second sleep and waits for the thread
    EXPECT_FALSE(detector->keepRunning());
    // A count of 1 is the test's own pointer. It also shows that stop() returned only after the
    // watchdog thread had let go of the detector.
    EXPECT_EQ(1, detector.use_count()) << "a watchdog thread still holds the detector";
    // A stop is final: a start that did launch a thread would bring a second owner and raise the
    // use count.
    detector->start();  // after stop: nothing
    EXPECT_EQ(1, detector.use_count());
}

TEST(HangDetectorStop, StopClosesAnOpenQuestionWithoutARestart)
{
    auto prt = std::make_shared<FakePrt>();
    auto detector = std::make_shared<ScriptedDetector>(prt);
    std::promise<void> asked;
    orvaneutils::Prompt::setHook([&](const orvaneutils::PromptRequest& r) {
        asked.set_value();
        r.waitForCancel(std::chrono::seconds(10));
        return IDNO;
    });
    detector->start();
    asked.get_future().wait();
    // The stop comes from a thread of its own, so that this thread can join the watchdog threads
    // meanwhile.
    std::thread stopper([&] { detector->stop(); });
    detector->joinAll();
    stopper.join();
    // A No normally restarts the watch, and the sleep limit is far from reached, so a count of 1
    // is the work of the stop.
    EXPECT_EQ(1, detector->threadsStarted);
    EXPECT_EQ(0, prt->hangReports.load());
    orvaneutils::Prompt::setHook(nullptr);
    detector->dropHeartbeats();
}

// A stop at each step of the question's road, with either answer: afterwards
// no question is open, no watch restarts, and no answer reaches the
// problem-report launcher (a Yes would end a client whose host is gone).
enum class StopAt { InTheLastSleep, AfterTheLastMiss, QuestionMarkedNotOpen, QuestionOpen, AfterTheAnswer };

struct StopCase {
    const char* name;
    StopAt at;
    int answer;
    size_t asked;  // how many times the user is asked
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// Calls stop() at an exact step by overriding the calls on either side of it. The base version
// always runs too, so it is the real detector that has to notice the stop.
class StoppingDetector : public ScriptedDetector {
public:
    using ScriptedDetector::ScriptedDetector;

    StopAt at = StopAt::InTheLastSleep;
    std::thread stopper;  // a stop from another thread, as the host's teardown makes it

    bool keepRunning() override
    {
        // The answer is taken before the stop is made. The loop thus goes on with a "true" that is
        // already out of date, which is the moment this case is about.
        bool answer = ScriptedDetector::keepRunning();
        // After the check that let the loop go on to its sixth miss.
        if (at == StopAt::AfterTheLastMiss && recordedSleeps().size() == 6 && !m_stopped.exchange(true)) stop();
        return answer;
    }
    int showHangDialog() override
    {
        if (at == StopAt::QuestionMarkedNotOpen) {
            // The question is marked as showing, its prompt not open yet.
            auto posted = m_quitPosted.get_future();
            // stop() runs on another thread while this one waits until the quit has been posted.
            // The quit is then already there when the base class opens the prompt, and the user
            // must not be asked.
            stopper = std::thread([this] { stop(); });
            posted.wait();
        }
        int result = HangDetector::showHangDialog();
        // The user has answered but the caller has not acted on it yet: even a Yes must now have
        // no effect.
        if (at == StopAt::AfterTheAnswer) stop();
        return result;
    }
    bool postQuit(uint32_t threadId) override
    {
        // Posts first and signals afterwards, so whoever waits for the signal finds the quit
        // already sent.
        bool posted = HangDetector::postQuit(threadId);
        // A promise can be set only once and a second set_value() would throw, so later posts skip
        // it.
        if (!m_quitSignalled.exchange(true)) m_quitPosted.set_value();
        return posted;
    }

private:
    std::atomic<bool> m_stopped{false};
    std::promise<void> m_quitPosted;
    std::atomic<bool> m_quitSignalled{false};
};

class HangDetectorStopSteps : public ::testing::TestWithParam<StopCase> {};

// Every case expects the same end state, whichever step the stop hits. Only the number of
// questions asked differs.
TEST_P(HangDetectorStopSteps, LeaveNoQuestionOpenAndNothingThatEndsTheProcess)
{
    const StopCase& c = GetParam();
    auto prt = std::make_shared<FakePrt>();
    auto detector = std::make_shared<StoppingDetector>(prt);
    detector->at = c.at;
    std::atomic<size_t> asked{0};
    std::promise<void> open;
    orvaneutils::Prompt::setHook([&](const orvaneutils::PromptRequest& r) {
        // The promise is set for the first question only. A wrongly repeated question then shows
        // up in the count instead of throwing from the hook.
        if (asked++ == 0) open.set_value();
        // Only this case keeps the question open until the stop cancels it; in the others the hook
        // answers at once.
        if (c.at == StopAt::QuestionOpen) r.waitForCancel(std::chrono::seconds(10));
        return c.answer;
    });
    if (c.at == StopAt::InTheLastSleep)
        detector->onSleep = [&](size_t index) {
            // Index 5 is the sixth sleep, the last one before the question. The stop is made on
            // the watchdog thread itself, so it must not wait for that thread to end.
            if (index == 5) detector->stop();
        };

    detector->start();
    std::thread teardown;
    if (c.at == StopAt::QuestionOpen) {
        // Waits until the prompt is open, so that the stop cannot come too early and turn this
        // into one of the cases before the question.
        open.get_future().wait();
        teardown = std::thread([&] { detector->stop(); });
    }
    detector->joinAll();
    if (teardown.joinable()) teardown.join();
    // The stopper runs only in the QuestionMarkedNotOpen case, hence the check. A thread that is
    // still joinable when it is destroyed ends the whole program.
    if (detector->stopper.joinable()) detector->stopper.join();

    EXPECT_EQ(c.asked, asked.load());
    EXPECT_EQ(0, prt->hangReports.load()) << "an answer after the stop reached the launcher";
    EXPECT_EQ(1, detector->threadsStarted) << "the watch restarted after the stop";
    EXPECT_FALSE(detector->isHangDialogShowing());
    EXPECT_FALSE(orvaneutils::Prompt::isShowing(detector->watchdogThreadId()));
    // Nothing is left for a later stop to wait for.
    auto again = std::async(std::launch::async, [&] { detector->stop(); });
    // The second stop runs in its own task, so one that blocks is first recorded as a failure here
    // after 10 seconds.
    EXPECT_EQ(std::future_status::ready, again.wait_for(std::chrono::seconds(10)));
    again.wait();
    orvaneutils::Prompt::setHook(nullptr);
    detector->dropHeartbeats();
}

// A stop before the prompt opens means 0 questions, a stop during or after it means 1. Yes would
// reach the launcher and No would restart the watch, so the two answers check different
// consequences of a missed stop.
INSTANTIATE_TEST_SUITE_P(
    Question, HangDetectorStopSteps,
    ::testing::Values(StopCase{"InTheLastSleepYes", StopAt::InTheLastSleep, IDYES, 0},
                      StopCase{"AfterTheLastMissYes", StopAt::AfterTheLastMiss, IDYES, 0},
                      StopCase{"AfterTheLastMissNo", StopAt::AfterTheLastMiss, IDNO, 0},
                      StopCase{"QuestionMarkedNotOpenYes", StopAt::QuestionMarkedNotOpen, IDYES, 0},
                      StopCase{"QuestionOpenYes", StopAt::QuestionOpen, IDYES, 1},
                      StopCase{"QuestionOpenNo", StopAt::QuestionOpen, IDNO, 1},
                      StopCase{"AfterTheAnswerYes", StopAt::AfterTheAnswer, IDYES, 1},
                      StopCase{"AfterTheAnswerNo", StopAt::AfterTheAnswer, IDNO, 1}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The real dispatch: the heartbeat overtakes ordinary UI tasks.
class FirstSleepGate : public HangDetector {
public:
    using HangDetector::HangDetector;
    // Set by the one sleep this detector makes. keepRunning() returns false, so no second sleep
    // follows that would set the promise again and throw.
    std::promise<void> sleeping;
    std::promise<void> wake;
    void sleep(uint32_t) override
    {
        sleeping.set_value();
        wake.get_future().wait();
    }
    bool keepRunning() override { return false; }
};

TEST(HangDetectorDispatch, TheHeartbeatGoesThroughTheUrgentDispatch)
{
    ombrix_test::UiLoopScope loop;
    auto detector = std::make_shared<FirstSleepGate>(std::make_shared<FakePrt>());
    qel::LogCapture capture;
    // Queued before the detector starts, so in plain order of arrival it would run ahead of the
    // heartbeat.
    orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([] {
        QELLog(QELLogger_getLogger("test"), 2, __FILE__, __LINE__, __func__, "ordinary task");
    });
    // The future is taken before the start, so the test thread does not touch the promise while
    // the watchdog sets it.
    auto sleeping = detector->sleeping.get_future();
    detector->start();
    sleeping.wait();  // the heartbeat has been posted
    orvaneutils::WindowsMessageQueueHelper::runPending();
    std::vector<qel::LogRecord> records = capture.records();
    // The heartbeat logs two records, on entry and on leaving, and the ordinary task logs one. The
    // task being last, at index 2, shows that the heartbeat overtook it.
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ("Enter - hangDetectionCallback()", records[0].message);
    EXPECT_EQ("ordinary task", records[2].message);
    // The replaced sleep waits for this promise alone, so the watchdog has to be released before
    // stop() is called.
    detector->wake.set_value();
    detector->stop();
}

}  // namespace
