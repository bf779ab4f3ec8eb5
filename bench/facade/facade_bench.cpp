// The facade's cost against its baselines, in one run, with one plug-in
// loaded. That plug-in implements IOrvaneToolbar and makes every call from
// its own code, with an untagged object ID (5), so that the runtime must
// identify it by the return address and qualify the ID, as for any plug-in:
//   - a queued facade call (toolbar -1) delivered to the one implementer, per
//     call, against the per-task cost of a bare mutex-and-deque task loop and
//     of a GLib idle source, each running the same implementer call;
//   - the same per event with 100,000 events pending against 1,000 pending,
//     with the bare loop's own growth beside it;
//   - a directed facade call (to the plug-in's own toolbar) against a plain
//     virtual call with the same arguments on the same implementer, made by
//     the same loop in the plug-in;
//   - heap allocations per call, counted in this program.
// The UI loop is served the way a client's loop serves it (run() until the
// queue is empty).
#include <glib.h>

#include <cstdio>
#include <string>

#include "alloccounter.h"
#include "benchsupport.h"
#include "facadeworld.h"

using ombrix_bench::BareLoop;
using ombrix_bench::BenchPlugin;
using ombrix_bench::FacadeWorld;

namespace {

constexpr uint32_t kAllImplementers = 0xFFFFFFFFu;
constexpr uint32_t kLocalId = 5;  // untagged: the runtime adds the caller's plug-in ID
constexpr long kDirectedCalls = 1000;  // per iteration
constexpr int kQueued = 256;           // per iteration, the queued call's own case

BenchPlugin* g_plugin = nullptr;

long received() { return g_plugin->received(); }

void BM_QueuedFacadeCall(benchmark::State& state)
{
    const long n = state.range(0);
    BenchPlugin& p = *g_plugin;
    for (auto _ : state) {
        long target = received() + n;
        p.removeLoop(p.facade, kAllImplementers, kLocalId, n);
        FacadeWorld::serve();
        if (received() != target) state.SkipWithError("an event was not delivered");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BareTaskLoop(benchmark::State& state)
{
    const long n = state.range(0);
    BareLoop loop;
    IOrvaneToolbar* sink = g_plugin->sink;
    for (auto _ : state) {
        long target = received() + n;
        for (long i = 0; i < n; ++i) loop.post([sink] { sink->removeToolbarButton(kAllImplementers, kLocalId); });
        loop.runUntil([&] { return received() >= target; });
    }
    state.SetItemsProcessed(state.iterations() * n);
}

gboolean deliverFromIdle(gpointer sink)
{
    static_cast<IOrvaneToolbar*>(sink)->removeToolbarButton(kAllImplementers, kLocalId);
    return G_SOURCE_REMOVE;
}

void BM_GlibIdleSource(benchmark::State& state)
{
    const long n = state.range(0);
    IOrvaneToolbar* sink = g_plugin->sink;
    for (auto _ : state) {
        long target = received() + n;
        for (long i = 0; i < n; ++i) g_idle_add(deliverFromIdle, sink);
        while (received() < target) g_main_context_iteration(nullptr, FALSE);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_DirectedFacadeCall(benchmark::State& state)
{
    BenchPlugin& p = *g_plugin;
    const uint32_t toolbar = p.qualified(1);
    for (auto _ : state) p.removeLoop(p.facade, toolbar, kLocalId, kDirectedCalls);
    state.SetItemsProcessed(state.iterations() * kDirectedCalls);
}

void BM_PlainVirtualCall(benchmark::State& state)
{
    BenchPlugin& p = *g_plugin;
    for (auto _ : state) p.removeLoop(p.sink, 1, kLocalId, kDirectedCalls);
    state.SetItemsProcessed(state.iterations() * kDirectedCalls);
}

BENCHMARK(BM_QueuedFacadeCall)->Arg(kQueued)->Arg(1000)->Arg(100000);
BENCHMARK(BM_BareTaskLoop)->Arg(kQueued)->Arg(1000)->Arg(100000);
BENCHMARK(BM_GlibIdleSource)->Arg(kQueued);
BENCHMARK(BM_DirectedFacadeCall);
BENCHMARK(BM_PlainVirtualCall);

// Allocations per call of `calls` calls made by `run`.
template <class Run>
double allocationsPerCall(long calls, Run&& run)
{
    uint64_t before = ombrix_bench::allocationCount();
    run();
    return static_cast<double>(ombrix_bench::allocationCount() - before) / static_cast<double>(calls);
}

// The calls reach the implementer as the system defines them: the caller
// identified (plug-in 0 leaves the top byte 0; an unidentified one would set
// 0xFF) and the queued one delivered.
void checkDelivery(BenchPlugin& p)
{
    long before = received();
    p.removeLoop(p.facade, p.qualified(1), kLocalId, 1);
    if (received() != before + 1 || p.lastCommandId() != p.qualified(kLocalId))
        ombrix_bench::fail("the directed call did not arrive qualified with the caller's ID");
    p.removeLoop(p.facade, kAllImplementers, kLocalId, 1);
    FacadeWorld::serve();
    if (received() != before + 2 || p.lastCommandId() != p.qualified(kLocalId))
        ombrix_bench::fail("the queued call did not arrive qualified with the caller's ID");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir = ombrix_bench::makeScratchDir("facade-bench");
    auto sink = ombrix_bench::copyLibrary(OMBRIX_BENCH_SINK, dir, 1);
    FacadeWorld world(sink, "", dir);
    g_plugin = &world.plugin(0);
    checkDelivery(*g_plugin);

    BenchPlugin& p = *g_plugin;
    const long n = 10000;
    double directedAllocs =
        allocationsPerCall(n, [&] { p.removeLoop(p.facade, p.qualified(1), kLocalId, n); });
    double queuedAllocs = allocationsPerCall(n, [&] {
        p.removeLoop(p.facade, kAllImplementers, kLocalId, n);
        FacadeWorld::serve();
    });

    ombrix_bench::CollectingReporter reporter;
    ombrix_bench::runBenchmarks(argc, argv, reporter);

    const std::string q = "BM_QueuedFacadeCall/", b = "BM_BareTaskLoop/", small = std::to_string(kQueued);
    auto perEvent = [&](const std::string& name, double events) { return reporter.median(name) / events; };
    ombrix_bench::reportRatio("queued facade call to one implementer, from a plug-in, vs bare mutex+deque task loop",
                              reporter.ratio(q + small, b + small), 4.0);
    ombrix_bench::reportRatio("queued facade call to one implementer, from a plug-in, vs GLib idle source",
                              reporter.ratio(q + small, "BM_GlibIdleSource/" + small), 0.45);
    ombrix_bench::reportRatio("directed facade call from a plug-in vs plain virtual call, 1 plug-in loaded",
                              reporter.ratio("BM_DirectedFacadeCall", "BM_PlainVirtualCall"), 18.0);
    double growth = perEvent(q + "100000", 100000) / perEvent(q + "1000", 1000);
    double bareGrowth = perEvent(b + "100000", 100000) / perEvent(b + "1000", 1000);
    char beside[64];
    std::snprintf(beside, sizeof beside, "bare loop's own growth %.2f", bareGrowth);
    ombrix_bench::reportRatio("per-event cost of queued facade calls, 100,000 pending vs 1,000 pending", growth, 1.3,
                              beside);
    if (ombrix_bench::allocationsCounted()) {
        ombrix_bench::reportRatio("heap allocations per directed facade call", directedAllocs, 0.0);
        ombrix_bench::reportInfo("heap allocations per queued facade call, enqueue to delivery: %.2f", queuedAllocs);
    }
    ombrix_bench::reportInfo("ns per call: queued facade %.1f, bare loop %.1f, GLib idle %.1f; directed facade %.1f, "
                             "plain virtual %.1f",
                             perEvent(q + small, kQueued), perEvent(b + small, kQueued),
                             perEvent("BM_GlibIdleSource/" + small, kQueued),
                             perEvent("BM_DirectedFacadeCall", kDirectedCalls),
                             perEvent("BM_PlainVirtualCall", kDirectedCalls));
    ombrix_bench::reportInfo("ns per event: queued facade %.1f at 1,000 pending, %.1f at 100,000; bare loop %.1f, %.1f",
                             perEvent(q + "1000", 1000), perEvent(q + "100000", 100000), perEvent(b + "1000", 1000),
                             perEvent(b + "100000", 100000));
    g_plugin = nullptr;
    return 0;
}
