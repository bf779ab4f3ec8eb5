// The facade with as many plug-ins loaded as IDs fit in a byte: 255, each its
// own library file. Plug-in 0 makes the calls from its own code with an
// untagged object ID; plug-in 1 is the large library (16 MiB of code before
// its loops).
//   - a directed facade call to the last plug-in (ID 254) against a plain
//     virtual call with the same arguments on the same implementer, made by
//     the same loop in plug-in 0 (and, for where the time grows, the same
//     call directed to plug-in 0 itself);
//   - caller identification: the runtime's lookup of the plug-in that owns a
//     return address, for an address in plug-in 0's loops, in the large
//     library's and in the last plug-in's;
//   - heap allocations per directed call, counted in this program.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alloccounter.h"
#include "benchsupport.h"
#include "facadeworld.h"

using ombrix_bench::BenchPlugin;
using ombrix_bench::FacadeWorld;

namespace {

constexpr int kPlugins = 255;
constexpr size_t kLarge = 1;
constexpr uint32_t kLocalId = 5;
constexpr long kDirectedCalls = 1000;

FacadeWorld* g_world = nullptr;

void BM_DirectedFacadeCallToLast(benchmark::State& state)
{
    BenchPlugin& caller = g_world->plugin(0);
    const uint32_t toolbar = g_world->last().qualified(1);
    for (auto _ : state) caller.removeLoop(caller.facade, toolbar, kLocalId, kDirectedCalls);
    state.SetItemsProcessed(state.iterations() * kDirectedCalls);
}

void BM_PlainVirtualCallToLast(benchmark::State& state)
{
    BenchPlugin& caller = g_world->plugin(0);
    IOrvaneToolbar* sink = g_world->last().sink;
    for (auto _ : state) caller.removeLoop(sink, 1, kLocalId, kDirectedCalls);
    state.SetItemsProcessed(state.iterations() * kDirectedCalls);
}

void BM_DirectedFacadeCallToFirst(benchmark::State& state)
{
    BenchPlugin& caller = g_world->plugin(0);
    const uint32_t toolbar = caller.qualified(1);
    for (auto _ : state) caller.removeLoop(caller.facade, toolbar, kLocalId, kDirectedCalls);
    state.SetItemsProcessed(state.iterations() * kDirectedCalls);
}

// The argument is the index of the plug-in whose code made the call.
void BM_CallerId(benchmark::State& state)
{
    IOmbrixImpl* runtime = g_world->runtime();
    const void* address = g_world->plugin(static_cast<size_t>(state.range(0))).loopCode;
    for (auto _ : state) benchmark::DoNotOptimize(runtime->getCallerPluginId(address));
}

BENCHMARK(BM_DirectedFacadeCallToLast);
BENCHMARK(BM_PlainVirtualCallToLast);
BENCHMARK(BM_DirectedFacadeCallToFirst);
BENCHMARK(BM_CallerId)->Arg(0)->Arg(kLarge)->Arg(kPlugins - 1);

void check(bool holds, const char* what)
{
    if (!holds) ombrix_bench::fail(what);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir = ombrix_bench::makeScratchDir("facade255-bench");
    std::vector<std::string> files = ombrix_bench::copyLibrary(OMBRIX_BENCH_SINK, dir, kPlugins);
    files[kLarge] = ombrix_bench::copyLibrary(OMBRIX_BENCH_SINK_LARGE, dir, 1, "large").front();
    FacadeWorld world(files, "", dir);
    g_world = &world;

    BenchPlugin& caller = world.plugin(0);
    BenchPlugin& last = world.last();
    check(world.size() == kPlugins && last.id == kPlugins - 1, "the plug-ins did not take the IDs 0 to 254");
    long before = last.received();
    caller.removeLoop(caller.facade, last.qualified(1), kLocalId, 1);
    check(last.received() == before + 1 && last.lastCommandId() == caller.qualified(kLocalId),
          "the directed call did not reach the last plug-in qualified with the caller's ID");
    IOmbrixImpl* runtime = world.runtime();
    for (size_t i : {size_t{0}, kLarge, size_t{kPlugins - 1}})
        check(runtime->getCallerPluginId(world.plugin(i).loopCode) == static_cast<int32_t>(world.plugin(i).id),
              "caller identification named the wrong plug-in");
    Dl_info large{};
    check(dladdr(world.plugin(kLarge).loopCode, &large) && large.dli_fbase, "the large library has no base");
    double largeOffsetMiB = static_cast<double>(static_cast<const char*>(world.plugin(kLarge).loopCode) -
                                                static_cast<const char*>(large.dli_fbase)) /
                            (1024.0 * 1024.0);

    const long n = 10000;
    uint64_t allocations = ombrix_bench::allocationCount();
    caller.removeLoop(caller.facade, last.qualified(1), kLocalId, n);
    double directedAllocs = static_cast<double>(ombrix_bench::allocationCount() - allocations) / n;

    ombrix_bench::CollectingReporter reporter;
    ombrix_bench::runBenchmarks(argc, argv, reporter);

    ombrix_bench::reportRatio("directed facade call from a plug-in to the last of 255 loaded vs plain virtual call",
                              reporter.ratio("BM_DirectedFacadeCallToLast", "BM_PlainVirtualCallToLast"), 18.0);
    double small = reporter.median("BM_CallerId/0");
    double big = reporter.median("BM_CallerId/" + std::to_string(kLarge));
    double lastId = reporter.median("BM_CallerId/" + std::to_string(kPlugins - 1));
    ombrix_bench::reportRatio("caller identification, ns per call, plug-in 0 of 255 loaded", small, 50.0);
    char what[128];
    std::snprintf(what, sizeof what, "caller identification, ns per call, large plug-in library (code at %.1f MiB)",
                  largeOffsetMiB);
    ombrix_bench::reportRatio(what, big, 50.0);
    ombrix_bench::reportInfo("caller identification: %.1f ns for the last of 255 plug-ins; large library vs small %.2fx",
                             lastId, small > 0 ? big / small : 0);
    ombrix_bench::reportInfo("ns per call with 255 plug-ins loaded: directed facade to the last %.1f, to the first "
                             "%.1f, plain virtual %.1f",
                             reporter.median("BM_DirectedFacadeCallToLast") / kDirectedCalls,
                             reporter.median("BM_DirectedFacadeCallToFirst") / kDirectedCalls,
                             reporter.median("BM_PlainVirtualCallToLast") / kDirectedCalls);
    if (ombrix_bench::allocationsCounted())
        ombrix_bench::reportInfo("heap allocations per directed facade call to the last of 255: %.2f", directedAllocs);
    g_world = nullptr;
    return 0;
}
