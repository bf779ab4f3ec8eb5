// The dispatcher's round trip (enqueue, pump task, execute) against a bare
// mutex-and-deque task loop, both fed from the UI thread itself and from
// another thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "benchsupport.h"
#include "impl/plugineventdispatcher.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using orvaneutils::WindowsMessageQueueHelper;

namespace {

constexpr int kBatch = 256;

class CountEvent : public PluginEvent {
public:
    explicit CountEvent(std::atomic<int>* counter) : m_counter(counter) {}
    void execute() override { m_counter->fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<int>* m_counter;
};

using ombrix_bench::BareLoop;

// A thread that runs one job per request, so that no thread is started
// inside the timed loop.
class Producer {
public:
    Producer() : m_thread([this] { loop(); }) {}
    ~Producer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void run(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = std::move(job);
        }
        m_wake.notify_one();
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || m_job; });
                if (m_stop) return;
                job = std::move(m_job);
                m_job = nullptr;
            }
            job();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_job;
    bool m_stop = false;
    std::thread m_thread;
};

void BM_DispatcherFromUiThread(benchmark::State& state)
{
    auto dispatcher = std::make_shared<PluginEventDispatcher>();
    std::atomic<int> counter{0};
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            dispatcher->enqueueEvent(std::make_shared<CountEvent>(&counter));
        WindowsMessageQueueHelper::runPending();
    }
    benchmark::DoNotOptimize(counter.load());
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_BareLoopFromUiThread(benchmark::State& state)
{
    BareLoop loop;
    std::atomic<int> counter{0};
    for (auto _ : state) {
        int target = counter.load() + kBatch;
        for (int i = 0; i < kBatch; ++i)
            loop.post([&counter] { counter.fetch_add(1, std::memory_order_relaxed); });
        loop.runUntil([&] { return counter.load() == target; });
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_DispatcherFromOtherThread(benchmark::State& state)
{
    auto dispatcher = std::make_shared<PluginEventDispatcher>();
    std::atomic<int> counter{0};
    Producer producer;
    for (auto _ : state) {
        int target = counter.load() + kBatch;
        producer.run([&] {
            for (int i = 0; i < kBatch; ++i)
                dispatcher->enqueueEvent(std::make_shared<CountEvent>(&counter));
        });
        WindowsMessageQueueHelper::runUntil([&] { return counter.load() == target; }, std::chrono::seconds(30));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_BareLoopFromOtherThread(benchmark::State& state)
{
    BareLoop loop;
    std::atomic<int> counter{0};
    Producer producer;
    for (auto _ : state) {
        int target = counter.load() + kBatch;
        producer.run([&] {
            for (int i = 0; i < kBatch; ++i)
                loop.post([&counter] { counter.fetch_add(1, std::memory_order_relaxed); });
        });
        loop.runUntil([&] { return counter.load() == target; });
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_DispatcherFromUiThread);
BENCHMARK(BM_BareLoopFromUiThread);
BENCHMARK(BM_DispatcherFromOtherThread);
BENCHMARK(BM_BareLoopFromOtherThread);

}  // namespace

int main(int argc, char** argv)
{
    WindowsMessageQueueHelper::initialize();
    ombrix_bench::CollectingReporter reporter;
    ombrix_bench::runBenchmarks(argc, argv, reporter);
    ombrix_bench::reportRatio("dispatcher round trip, enqueued on the UI thread",
                              reporter.ratio("BM_DispatcherFromUiThread", "BM_BareLoopFromUiThread"), 5.0);
    ombrix_bench::reportRatio("dispatcher round trip, enqueued from another thread",
                              reporter.ratio("BM_DispatcherFromOtherThread", "BM_BareLoopFromOtherThread"), 5.0);
    WindowsMessageQueueHelper::uninitialize();
    return 0;
}
