// Reporting for the benchmarks: each program measures the system against a
// baseline in the same run and prints the median ratio and the run's peak
// resident memory. Timings never decide a test; they are only reported.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ombrix_bench {

inline long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One line per goal: "RATIO <name>: <ratio> (target <= <target>) peak RSS <kib> KiB".
inline void reportRatio(const std::string& name, double ratio, double target)
{
    std::printf("RATIO %s: %.2f (target <= %.2f)%s peak RSS %ld KiB\n", name.c_str(), ratio, target,
                ratio <= target ? "" : " ABOVE TARGET", peakResidentKiB());
    std::fflush(stdout);
}

// Keeps the per-iteration time of every repetition of every benchmark.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)]
                    .push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    // Median time per iteration of a benchmark (its name with "/args" when it has any).
    double median(const std::string& name) const
    {
        auto it = m_times.find(name);
        if (it == m_times.end() || it->second.empty()) return 0;
        std::vector<double> t = it->second;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
    double ratio(const std::string& measured, const std::string& baseline) const
    {
        double b = median(baseline);
        return b > 0 ? median(measured) / b : 0;
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

// Runs every registered benchmark with `repetitions` repetitions (unless the
// command line says otherwise) and returns the collected timings.
inline void runBenchmarks(int argc, char** argv, CollectingReporter& reporter, int repetitions = 5)
{
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=" + std::to_string(repetitions);
    bool hasReps = std::any_of(args.begin(), args.end(),
                               [](const char* a) { return std::string(a).rfind("--benchmark_repetitions", 0) == 0; });
    if (!hasReps) args.push_back(reps.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// The baseline task loop: tasks in a deque under a mutex, served by one
// consumer. What any UI loop costs at the least.
class BareLoop {
public:
    void post(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_ready.notify_one();
    }
    // Runs tasks until `done` holds, waiting for more when the deque is empty.
    void runUntil(const std::function<bool()>& done)
    {
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
};

}  // namespace ombrix_bench
