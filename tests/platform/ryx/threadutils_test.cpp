/*
 * Checks that the reported thread ID is the kernel's own, stays the same within a thread and
 * differs between threads.
 */
#include "ryx/threadutils.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace {

TEST(ThreadUtils, IdIsTheKernelThreadIdAndDiffersBetweenThreads)
{
    uint32_t mine = RYXCoreUtils::ThreadUtils::getCurrentThreadId();
    EXPECT_EQ(mine, static_cast<uint32_t>(::syscall(SYS_gettid)));
    EXPECT_EQ(RYXCoreUtils::ThreadUtils::getCurrentThreadId(), mine);
    uint32_t a = 0, b = 0;
    std::thread first([&] { a = RYXCoreUtils::ThreadUtils::getCurrentThreadId(); });
    std::thread second([&] { b = RYXCoreUtils::ThreadUtils::getCurrentThreadId(); });
    // Joining makes the writes to a and b visible here before they are compared.
    first.join();
    second.join();
    EXPECT_NE(a, mine);
    EXPECT_NE(b, mine);
    EXPECT_NE(a, b);
}

}  // namespace
