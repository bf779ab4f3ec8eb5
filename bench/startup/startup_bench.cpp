// Start-up through the production export, a fresh process per sample, against
// bare dlopen + dlsym of the same plug-in files in a fresh process.
//
// The system's sample: the UI loop bound (as the client does first), then the
// clock from the call of initializeAndStartOmbrix (which reads the plug-in
// configuration, every manifest and the UI rules file, loads the libraries,
// creates and initialises the core plug-ins and posts their starts) until the
// last core plug-in's startPlugin has run. Every plug-in is core, each its own
// copy of the benchmark sink. The baseline's sample: dlopen (RTLD_NOW |
// RTLD_LOCAL) and dlsym("DllGetClassObject") of the same files. Children
// start the program anew, so the loader's and the host's costs are paid
// from nothing each time; the libraries the program itself links are loaded
// before the clock starts on both sides.
//
// Each sample also reports the heap in use (mallinfo2) after it against
// before it. The host's own cost and heap per plug-in are the system's
// figures less the baseline's (the loader's part), less what the host costs
// with no plug-in at all, divided by the number of plug-ins.
//
// Rounds alternate the order of the two sides; every size is sampled in
// every round.
#include <dlfcn.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchfiles.h"
#include "benchprocess.h"
#include "benchsupport.h"
#include "ombrix-host/ombrix.h"
#include "impl/prt/orvaneprt.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using orvaneutils::WindowsMessageQueueHelper;

namespace {

constexpr const char* kChildFlag = "--startup-child";
constexpr int kRounds = 21;
const std::vector<int> kSizes = {0, 16, 64, 255};

int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

size_t heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::string sizeDir(const std::string& base, int n) { return base + "n" + std::to_string(n) + "/"; }
std::string pluginFile(const std::string& dir, int i) { return dir + "plugin_" + std::to_string(i) + ".so"; }

int hostChild(const std::string& dir, int n)
{
    WindowsMessageQueueHelper::initialize();
    std::wstring config = orvaneutils::toWideString(dir + "plugins.xml");
    std::wstring rules = orvaneutils::toWideString(dir + "uirules.xml");
    size_t heapBefore = heapInUse();
    int64_t start = monotonicNs();
    Ombrix* host = initializeAndStartOmbrix(config, rules, 0);
    int64_t end = monotonicNs();
    WindowsMessageQueueHelper::runUntilIdle();
    // The problem-report set-up runs on a thread of its own; what it keeps is
    // the host's too.
    host->prt()->waitForSetUp();
    WindowsMessageQueueHelper::runUntilIdle();
    size_t heapAfter = heapInUse();

    for (int i = 0; i < n; ++i) {
        void* library = dlopen(pluginFile(dir, i).c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto startedAt = library ? reinterpret_cast<int64_t (*)()>(dlsym(library, "SinkStartedAtNs")) : nullptr;
        int64_t started = startedAt ? startedAt() : 0;
        if (!started) ombrix_bench::fail("plug-in " + std::to_string(i) + " was not started");
        end = std::max(end, started);
    }
    if (host->nrPluginsLoaded() != static_cast<uint32_t>(n)) ombrix_bench::fail("not every plug-in was created");
    std::printf("%lld %zd\n", static_cast<long long>(end - start),
                static_cast<ssize_t>(heapAfter) - static_cast<ssize_t>(heapBefore));
    std::fflush(stdout);
    unInitializeOmbrix(host);
    WindowsMessageQueueHelper::uninitialize();
    return 0;
}

int bareChild(const std::string& dir, int n)
{
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) files.push_back(pluginFile(dir, i));
    std::vector<void*> entries(files.size());
    size_t heapBefore = heapInUse();
    int64_t start = monotonicNs();
    for (size_t i = 0; i < files.size(); ++i) {
        void* library = dlopen(files[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        entries[i] = library ? dlsym(library, "DllGetClassObject") : nullptr;
    }
    int64_t end = monotonicNs();
    size_t heapAfter = heapInUse();
    for (void* entry : entries)
        if (!entry) ombrix_bench::fail("a plug-in library did not load");
    std::printf("%lld %zd\n", static_cast<long long>(end - start),
                static_cast<ssize_t>(heapAfter) - static_cast<ssize_t>(heapBefore));
    return 0;
}

struct Samples {
    std::vector<double> ns, heap;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == kChildFlag) {
        int n = std::atoi(argv[4]);
        return std::string(argv[2]) == "host" ? hostChild(argv[3], n) : bareChild(argv[3], n);
    }

    std::string base = ombrix_bench::makeScratchDir("startup-bench");
    // The problem-report settings go to a folder of the run, not the user's.
    ::setenv("ORVANE_TEMP_DIR", (base + "private").c_str(), 1);
    for (int n : kSizes) {
        std::string dir = sizeDir(base, n);
        std::filesystem::create_directories(dir);
        ombrix_bench::writeConfiguration(dir, ombrix_bench::copyLibrary(OMBRIX_BENCH_SINK, dir, n));
        ombrix_bench::writeRules(dir, "");
    }

    std::map<std::pair<std::string, int>, Samples> samples;
    for (int round = 0; round < kRounds; ++round) {
        for (int n : kSizes) {
            for (const char* side : round % 2 ? std::vector<const char*>{"host", "bare"}
                                              : std::vector<const char*>{"bare", "host"}) {
                std::istringstream out(ombrix_bench::runSelf({kChildFlag, side, sizeDir(base, n), std::to_string(n)}));
                double ns = 0, heap = 0;
                if (!(out >> ns >> heap)) ombrix_bench::fail("a start-up child printed no figures");
                Samples& s = samples[{side, n}];
                s.ns.push_back(ns);
                s.heap.push_back(heap);
            }
        }
    }
    ombrix_bench::removeTree(base);

    auto ns = [&](const char* side, int n) { return ombrix_bench::median(samples[{side, n}].ns); };
    auto heap = [&](const char* side, int n) { return ombrix_bench::median(samples[{side, n}].heap); };
    double fixedNs = ns("host", 0) - ns("bare", 0);
    double fixedHeap = heap("host", 0) - heap("bare", 0);
    auto ownNsPerPlugin = [&](int n) { return (ns("host", n) - ns("bare", n) - fixedNs) / n; };
    auto ownHeapPerPlugin = [&](int n) { return (heap("host", n) - heap("bare", n) - fixedHeap) / n; };

    ombrix_bench::reportRatio("start-up of 255 plug-ins through initializeAndStartOmbrix, fresh process, vs bare "
                              "dlopen+dlsym of the same files",
                              ns("host", 255) / ns("bare", 255), 1.25);
    ombrix_bench::reportRatio("host's own start-up cost per plug-in, 255 plug-ins vs 64",
                              ownNsPerPlugin(255) / ownNsPerPlugin(64), 1.15);
    ombrix_bench::reportRatio("host heap kept per loaded plug-in at 255, KiB", ownHeapPerPlugin(255) / 1024.0, 4.0);
    for (int n : {16, 64, 255})
        ombrix_bench::reportInfo("start-up of %d plug-ins: %.2f ms vs bare %.2f ms (%.2fx); host's own cost %.1f us "
                                 "and heap %.2f KiB per plug-in",
                                 n, ns("host", n) / 1e6, ns("bare", n) / 1e6, ns("host", n) / ns("bare", n),
                                 ownNsPerPlugin(n) / 1e3, ownHeapPerPlugin(n) / 1024.0);
    ombrix_bench::reportInfo("host without plug-ins: %.2f ms and %.1f KiB of heap; medians of %d fresh processes each",
                             fixedNs / 1e6, fixedHeap / 1024.0, kRounds);
    ombrix_bench::reportInfo("heap kept after starting 255 plug-ins: %.2f KiB per plug-in in all, of which the "
                             "loader's (bare dlopen) %.2f KiB",
                             heap("host", 255) / 255 / 1024.0, heap("bare", 255) / 255 / 1024.0);
    return 0;
}
