/*
 * Checks that ThreadHelper runs a task on a thread of its own and contains what the task throws.
 * Both tests rely on the join when the last handle goes away.
 */
#include "orvaneutils/threadhelper.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "qel/qellogger.h"

namespace {

using orvaneutils::ThreadHelper;

TEST(ThreadHelper, RunsOnANewThreadWithAnAlternateSignalStack)
{
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> otherThread{false}, altStack{false};
    {
        auto handles = ThreadHelper::executeOnNewThreadTr1(
            [&] {
                otherThread = std::this_thread::get_id() != caller;
                stack_t ss{};
                // SS_DISABLE would mean that this thread has no alternate stack.
                altStack = sigaltstack(nullptr, &ss) == 0 && !(ss.ss_flags & SS_DISABLE) && ss.ss_size >= 64 * 1024;
            },
            false);
    }  // the last handle joins the thread
    EXPECT_TRUE(otherThread.load());
    EXPECT_TRUE(altStack.load());
}

TEST(ThreadHelper, AnEscapingExceptionIsLoggedAndEndsOnlyThatThread)
{
    qel::LogCapture log;
    // The returned handles are dropped at the end of this statement, so the thread has finished
    // before the log is read.
    ThreadHelper::executeOnNewThreadTr1([] { throw std::runtime_error("worker failed"); }, false);
    EXPECT_TRUE(log.contains("orvaneutils-Thread", 2, "An exception ended a library thread: worker failed"));
}

}  // namespace
