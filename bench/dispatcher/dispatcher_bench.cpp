// The dispatcher's round trip (enqueue, pump task, execute) against a bare
// mutex-and-deque task loop, both fed from another thread and from the UI
// thread itself. The UI thread runs on the first core the program may use,
// the feeding thread on the second, so that the cross-thread case measures
// two cores handing work over, not one core switching between threads.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "benchprocess.h"
#include "benchsupport.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using orvaneutils::WindowsMessageQueueHelper;

namespace {

constexpr int kBatch = 256;

// The cores of the UI thread and of the feeding thread (-1: not pinned).
int g_uiCpu = -1;
int g_producerCpu = -1;

class CountEvent : public PluginEvent {
public:
    explicit CountEvent(std::atomic<int>* counter) : m_counter(counter) {}
    void execute() override { m_counter->fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<int>* m_counter;
};

using ombrix_bench::BareLoop;

// Serves the UI loop the way the client's loop does, until nothing is left.
void serveUntilEmpty()
{
    WindowsMessageQueueHelper::postQuit();
    WindowsMessageQueueHelper::run();
}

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
        if (g_producerCpu >= 0) ombrix_bench::pinCurrentThread(g_producerCpu);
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
        int target = counter.load() + kBatch;
        for (int i = 0; i < kBatch; ++i)
            dispatcher->enqueueEvent(std::make_shared<CountEvent>(&counter));
        serveUntilEmpty();
        if (counter.load() != target) state.SkipWithError("an event was not run");
    }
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
            WindowsMessageQueueHelper::postQuit();
        });
        // The quit comes after the batch from the same thread, so the loop
        // ends once it has run the whole batch.
        WindowsMessageQueueHelper::run();
        if (counter.load() != target) state.SkipWithError("an event was not run");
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
    std::vector<int> cpus = ombrix_bench::allowedCpus();
    if (cpus.size() >= 2 && ombrix_bench::pinCurrentThread(cpus[0])) {
        g_uiCpu = cpus[0];
        g_producerCpu = cpus[1];
    }
    WindowsMessageQueueHelper::initialize();
    ombrix_bench::CollectingReporter reporter;
    ombrix_bench::runBenchmarks(argc, argv, reporter);
    ombrix_bench::reportRatio("dispatcher round trip from another thread, two cores, vs bare task loop",
                              reporter.ratio("BM_DispatcherFromOtherThread", "BM_BareLoopFromOtherThread"), 5.0);
    ombrix_bench::reportInfo("dispatcher round trip enqueued on the UI thread vs bare task loop: %.2fx",
                             reporter.ratio("BM_DispatcherFromUiThread", "BM_BareLoopFromUiThread"));
    if (g_uiCpu >= 0)
        ombrix_bench::reportInfo("UI thread on core %d, feeding thread on core %d", g_uiCpu, g_producerCpu);
    else
        ombrix_bench::reportInfo("not pinned: fewer than two cores allowed (%s)", ombrix_bench::allowedCpusText().c_str());
    WindowsMessageQueueHelper::uninitialize();
    return 0;
}
