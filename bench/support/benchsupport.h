// Reporting for the benchmarks: each program measures the system against a
// baseline in the same run and prints one RATIO line per goal (the median
// ratio, the goal's target and the run's peak resident memory) and INFO
// lines with the figures behind it. Timings never decide a test; they are
// only reported.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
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

// The largest peak of the child processes waited for so far (0 without any).
inline long peakChildResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// One line per goal:
//   RATIO <goal>: <ratio> (target <= <target>)[ ABOVE TARGET][ [<beside>]] peak RSS <kib> KiB[, largest child <kib> KiB]
// `beside` carries a figure the goal is read against (a baseline's own growth).
inline void reportRatio(const std::string& goal, double ratio, double target, const std::string& beside = {})
{
    std::string children;
    if (long child = peakChildResidentKiB()) children = ", largest child " + std::to_string(child) + " KiB";
    std::printf("RATIO %s: %.2f (target <= %.2f)%s%s peak RSS %ld KiB%s\n", goal.c_str(), ratio, target,
                ratio <= target ? "" : " ABOVE TARGET", beside.empty() ? "" : (" [" + beside + "]").c_str(),
                peakResidentKiB(), children.c_str());
    std::fflush(stdout);
}

// A figure behind the goals: "INFO <text>".
inline void reportInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void reportInfo(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::fputs("INFO ", stdout);
    std::vprintf(format, args);
    std::fputc('\n', stdout);
    va_end(args);
    std::fflush(stdout);
}

inline double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Keeps the per-iteration time of every repetition of every benchmark.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Without colour codes: they would run into the lines printed after the
    // table (--benchmark_color only reaches the library's own reporter).
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)]
                    .push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    // Median time per iteration of a benchmark (its name with "/args" when it
    // has any), in the unit the benchmark reports; 0 when it did not run.
    double median(const std::string& name) const
    {
        auto it = m_times.find(name);
        return it == m_times.end() ? 0 : ombrix_bench::median(it->second);
    }
    double ratio(const std::string& measured, const std::string& baseline) const
    {
        double b = median(baseline);
        return b > 0 ? median(measured) / b : 0;
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

// Runs every registered benchmark and returns the collected timings. Unless
// the command line says otherwise: `repetitions` repetitions, randomly
// interleaved with those of the other benchmarks (so that a change in the
// machine's load falls on the system and on its baseline alike), 0.1 s each.
inline void runBenchmarks(int argc, char** argv, CollectingReporter& reporter, int repetitions = 9)
{
    std::vector<std::string> defaults = {"--benchmark_repetitions=" + std::to_string(repetitions),
                                         "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.1"};
    std::vector<char*> args(argv, argv + argc);
    for (std::string& option : defaults) {
        std::string flag = option.substr(0, option.find('='));
        bool given = std::any_of(args.begin() + 1, args.end(), [&](const char* a) {
            return std::string(a).rfind(flag, 0) == 0;
        });
        if (!given) args.push_back(option.data());
    }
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
