// The prompt hook behind MessageBoxW and its cancellation through
// PostThreadMessageW(WM_QUIT).
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>
#include <thread>

#include "orvaneutils/messagebox.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"

namespace {

using orvaneutils::Prompt;
using orvaneutils::PromptRequest;

// Takes the hook away after each test. The hooks installed here capture locals of the test body by
// reference, so one left in place would reach dead variables when a later test asks a question.
class MessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override { Prompt::setHook(nullptr); }
};

TEST_F(MessageBoxTest, WithoutAHookTheQuestionIsLoggedAndAnsweredNo)
{
    qel::LogCapture capture;
    // With no hook the answer depends on the button set: IDNO for MB_YESNO, IDOK for MB_OK,
    // IDCANCEL for MB_OKCANCEL.
    EXPECT_EQ(IDNO, MessageBoxW(0, L"End it?", L"Question", MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_TRUE(capture.contains("orvaneutils-Prompt", 3, "answering No to: Question: End it?"));
    EXPECT_EQ(IDOK, MessageBoxW(0, L"Note", L"Info", MB_OK));
    EXPECT_EQ(IDCANCEL, MessageBoxW(0, L"Go?", L"Info", MB_OKCANCEL));
}

TEST_F(MessageBoxTest, TheHookGetsTheQuestionOnTheAskingThread)
{
    PromptRequest seen;
    Prompt::setHook([&](const PromptRequest& r) {
        seen = r;
        return IDYES;
    });
    EXPECT_EQ(IDYES, MessageBoxW(42, L"text", L"caption", 0x2134));
    EXPECT_EQ(42, seen.owner);
    EXPECT_EQ(L"text", seen.text);
    EXPECT_EQ(L"caption", seen.caption);
    EXPECT_EQ(0x2134u, seen.style);
    EXPECT_EQ(RYXCoreUtils::ThreadUtils::getCurrentThreadId(), seen.threadId);
    EXPECT_FALSE(seen.isCancelled());
}

TEST_F(MessageBoxTest, AQuitForTheAskingThreadClosesTheQuestion)
{
    std::promise<uint32_t> asking;
    Prompt::setHook([&](const PromptRequest& r) {
        // Fulfilled from inside the hook, so the get() in the test body returns only once the
        // question is open.
        asking.set_value(r.threadId);
        // Blocks until the quit arrives. The ten-second limit turns a lost quit into a failed test
        // instead of a hang.
        EXPECT_TRUE(r.waitForCancel(std::chrono::seconds(10)));
        return IDYES;  // too late: the quit came first
    });
    int answer = -1;
    std::thread asker([&] { answer = MessageBoxW(0, L"End it?", L"Question", MB_YESNO); });
    uint32_t thread = asking.get_future().get();
    EXPECT_TRUE(Prompt::isShowing(thread));
    EXPECT_EQ(TRUE, PostThreadMessageW(thread, WM_QUIT, 0, 0));
    asker.join();
    // The start value -1 shows that the 0 came from MessageBoxW: the hook's IDYES was dropped.
    // Reading it needs no lock after the join.
    EXPECT_EQ(0, answer);
    EXPECT_FALSE(Prompt::isShowing(thread));
}

TEST_F(MessageBoxTest, AQuitThatArrivesFirstEndsTheNextQuestionAtOnce)
{
    int asked = 0;
    Prompt::setHook([&](const PromptRequest&) {
        ++asked;
        return IDYES;
    });
    // No question is open yet, so the quit has to wait for this thread's next one. That call
    // returns 0 without running the hook, and the one after it reaches the hook, which leaves
    // asked at 1.
    EXPECT_EQ(TRUE, PostThreadMessageW(RYXCoreUtils::ThreadUtils::getCurrentThreadId(), WM_QUIT, 0, 0));
    EXPECT_EQ(0, MessageBoxW(0, L"q", L"c", MB_YESNO));
    EXPECT_EQ(IDYES, MessageBoxW(0, L"q", L"c", MB_YESNO)) << "the quit was used once";
    EXPECT_EQ(1, asked);
}

TEST_F(MessageBoxTest, AQuitForNoThreadOrAnotherMessageFails)
{
    uint32_t gone = 0;
    // The thread is joined before the post, so its id names no running thread.
    std::thread([&] { gone = RYXCoreUtils::ThreadUtils::getCurrentThreadId(); }).join();
    errno = 0;
    EXPECT_EQ(FALSE, PostThreadMessageW(gone, WM_QUIT, 0, 0));
    EXPECT_EQ(ESRCH, errno);
    errno = 0;
    // This thread is alive, so the refusal must come from the message not being WM_QUIT, hence
    // EINVAL and not ESRCH.
    EXPECT_EQ(FALSE, PostThreadMessageW(RYXCoreUtils::ThreadUtils::getCurrentThreadId(), 0x0010, 0, 0));
    EXPECT_EQ(EINVAL, errno);
}

TEST_F(MessageBoxTest, AThrowingHookCountsAsNo)
{
    qel::LogCapture capture;
    Prompt::setHook([](const PromptRequest&) -> int { throw std::runtime_error("no screen"); });
    EXPECT_EQ(IDNO, MessageBoxW(0, L"q", L"c", MB_YESNO));
    EXPECT_TRUE(capture.contains("orvaneutils-Prompt", 2, "The prompt hook threw; answering No: no screen"));
}

}  // namespace
