#include "impl/runtime/mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>
#include <vector>

namespace {

static_assert(!std::is_copy_constructible_v<Mutex> && !std::is_copy_assignable_v<Mutex>,
              "a copy would share one lock and free it twice");
static_assert(!std::is_copy_constructible_v<ScopedLock>);

TEST(Mutex, LockAndUnlockAnswerZeroAndTheOwnerMayLockAgain)
{
    Mutex mutex;
    EXPECT_EQ(mutex.lock(), 0);
    EXPECT_EQ(mutex.lock(), 0);
    EXPECT_EQ(mutex.unlock(), 0);
    EXPECT_EQ(mutex.unlock(), 0);

    // Two scoped locks on one thread, nested.
    {
        ScopedLock outer(&mutex);
        ScopedLock inner(&mutex);
    }
    // Released twice over: another thread can take it now.
    bool taken = false;
    std::thread other([&] {
        ScopedLock lock(&mutex);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken);

    ScopedLock none(nullptr);  // holds nothing, blocks nothing
}

TEST(Mutex, ScopedLocksExcludeEachOther)
{
    Mutex mutex;
    long counter = 0;  // deliberately not atomic: only the lock protects it
    constexpr int kThreads = 8, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                ScopedLock lock(&mutex);
                ScopedLock again(&mutex);
                long seen = counter;
                counter = seen + 1;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}

}  // namespace
