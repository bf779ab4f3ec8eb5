// The facade's cost against its baselines, in one run:
//   - a queued facade call delivered to one implementer, per call, against the
//     per-task cost of a bare mutex-and-deque task loop;
//   - a directed facade call against a plain virtual call with the same
//     arguments on the same implementer;
//   - identifying the calling plug-in, for a small plug-in and for an address
//     in a large library, against dladdr of the same address.
#include <dlfcn.h>
#include <libxml/parser.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "benchsupport.h"
#include "configwriter.h"
#include "impl/iombriximpl.h"
#include "impl/iplugincontainer.h"
#include "impl/ombrix.h"
#include "impl/ombrixconfig.h"
#include "ombrix/iorvanetoolbar.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

using orvaneutils::WindowsMessageQueueHelper;

namespace {

constexpr int kBatch = 256;

struct Setup {
    Ombrix* host = nullptr;
    CComPtr<IOmbrix> runtime;
    CComPtr<IOrvaneToolbar> facade;  // the runtime's
    CComPtr<IOrvaneToolbar> sink;    // the plug-in's own
    uint32_t sinkId = 0;
    long (*received)() = nullptr;
    const void* sinkCode = nullptr;
} g;

long received() { return g.received(); }

void BM_QueuedFacadeCall(benchmark::State& state)
{
    for (auto _ : state) {
        long target = received() + kBatch;
        for (int i = 0; i < kBatch; ++i) g.facade->removeToolbarButton(0xFFFFFFFFu, 5);
        while (received() < target) WindowsMessageQueueHelper::runPending();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_BareTaskLoop(benchmark::State& state)
{
    ombrix_bench::BareLoop loop;
    IOrvaneToolbar* sink = g.sink;
    for (auto _ : state) {
        long target = received() + kBatch;
        for (int i = 0; i < kBatch; ++i) loop.post([sink] { sink->removeToolbarButton(0xFFFFFFFFu, 5); });
        loop.runUntil([&] { return received() >= target; });
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_DirectedFacadeCall(benchmark::State& state)
{
    uint32_t toolbar = (g.sinkId << 24) | 1u;
    for (auto _ : state) g.facade->removeToolbarButton(toolbar, 0x01000005u);
}

void BM_PlainVirtualCall(benchmark::State& state)
{
    IOrvaneToolbar* sink = g.sink;
    benchmark::DoNotOptimize(sink);
    for (auto _ : state) sink->removeToolbarButton(1u, 0x01000005u);
}

template <const void** Address>
void BM_CallerId(benchmark::State& state)
{
    auto* runtime = static_cast<IOmbrixImpl*>(g.runtime.get());
    for (auto _ : state) benchmark::DoNotOptimize(runtime->getCallerPluginId(*Address));
}

template <const void** Address>
void BM_Dladdr(benchmark::State& state)
{
    Dl_info info;
    for (auto _ : state) benchmark::DoNotOptimize(dladdr(*Address, &info));
}

const void* g_smallPlugin = nullptr;
const void* g_largeLibrary = nullptr;

BENCHMARK(BM_QueuedFacadeCall);
BENCHMARK(BM_BareTaskLoop);
BENCHMARK(BM_DirectedFacadeCall);
BENCHMARK(BM_PlainVirtualCall);
BENCHMARK(BM_CallerId<&g_smallPlugin>)->Name("BM_CallerIdSmallPlugin");
BENCHMARK(BM_Dladdr<&g_smallPlugin>)->Name("BM_DladdrSmallPlugin");
BENCHMARK(BM_CallerId<&g_largeLibrary>)->Name("BM_CallerIdLargeLibrary");
BENCHMARK(BM_Dladdr<&g_largeLibrary>)->Name("BM_DladdrLargeLibrary");

}  // namespace

int main(int argc, char** argv)
{
    qel::setLogLevels("*=2");
    WindowsMessageQueueHelper::initialize();
    std::string dir = (std::filesystem::temp_directory_path() / "ombrix-facade-bench").string() + "/";
    std::filesystem::create_directories(dir);
    ombrix_test::PluginSpec sink(OMBRIX_TOOLBAR_SINK, true);
    sink.iids = {"{DAA0296E-B57E-427C-BC86-352E23D95432}"};
    auto config = std::make_shared<OmbrixConfig>();
    config->loadPluginsFromConfig(orvaneutils::toWideString(ombrix_test::writeConfig(dir, {sink})));
    g.host = rmq_initializeAndStartOmbrix(0, nullptr, config);
    WindowsMessageQueueHelper::runUntilIdle();
    g.runtime = g.host->getIOmbrix();
    g.runtime.QueryInterface(IID_IOrvaneToolbar, &g.facade.p);
    g.sinkId = static_cast<uint32_t>(g.host->container()->getPluginIdByDllName(orvaneutils::toWideString(OMBRIX_TOOLBAR_SINK)));
    CComPtr<IOrvanePlugin> plugin = g.host->container()->getPluginById(g.sinkId);
    if (!g.facade || !plugin) {
        std::fprintf(stderr, "the toolbar sink did not load\n");
        return 1;
    }
    plugin.QueryInterface(IID_IOrvaneToolbar, &g.sink.p);
    void* handle = dlopen(OMBRIX_TOOLBAR_SINK, RTLD_NOW | RTLD_NOLOAD);
    g.received = reinterpret_cast<long (*)()>(dlsym(handle, "SinkReceived"));
    g_smallPlugin = reinterpret_cast<const void*>(g.received);
    g_largeLibrary = reinterpret_cast<const void*>(&xmlReadMemory);

    ombrix_bench::CollectingReporter reporter;
    ombrix_bench::runBenchmarks(argc, argv, reporter);
    ombrix_bench::reportRatio("queued facade call delivered to one implementer vs bare task loop",
                              reporter.ratio("BM_QueuedFacadeCall", "BM_BareTaskLoop"), 5.0);
    ombrix_bench::reportRatio("directed facade call vs plain virtual call",
                              reporter.ratio("BM_DirectedFacadeCall", "BM_PlainVirtualCall"), 25.0);
    ombrix_bench::reportRatio("caller identification vs dladdr, small plug-in",
                              reporter.ratio("BM_CallerIdSmallPlugin", "BM_DladdrSmallPlugin"), 1.0);
    ombrix_bench::reportRatio("caller identification vs dladdr, large library",
                              reporter.ratio("BM_CallerIdLargeLibrary", "BM_DladdrLargeLibrary"), 1.0);
    std::printf("TIME caller identification: %.1f ns small plug-in, %.1f ns large library (target <= 50 ns)\n",
                reporter.median("BM_CallerIdSmallPlugin"), reporter.median("BM_CallerIdLargeLibrary"));

    g.sink.Release();
    g.facade.Release();
    g.runtime.Release();
    unInitializeOmbrix(g.host);
    WindowsMessageQueueHelper::uninitialize();
    return 0;
}
