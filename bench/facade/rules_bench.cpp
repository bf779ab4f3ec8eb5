// The rule step of a facade method against the same method without rules.
//
// The method is addToolbarButton, called directed (to the caller's own
// toolbar) from a plug-in's own code with an untagged ID. Its rules come from
// a UI rules file as a deployment writes one: N conditions on the method's
// two keys, toolbarType="main" (which the call matches) and
// commandMetadata="legacy-<i>" (which it never does), each with an action.
// So every condition meets the call on one key and none matches: a step that
// tests the conditions one by one tests them all.
//
// A host reads one rules file, so each rule count is its own process (a
// fresh host per sample): the parent starts children for 0, 10 and 1,000
// conditions in turn, round after round (the counts' samples interleaved),
// and compares the medians. Each child checks first that its rules apply (a
// call that matches the last condition is rewritten), then times batches of
// calls and counts the heap allocations per call.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "alloccounter.h"
#include "benchprocess.h"
#include "benchsupport.h"
#include "facadeworld.h"

using ombrix_bench::BenchPlugin;
using ombrix_bench::FacadeWorld;

namespace {

constexpr uint32_t kLocalId = 5;
constexpr uint32_t kRewrittenId = 77;
constexpr const char* kChildFlag = "--rules-child";
constexpr int kRounds = 11;
constexpr int kBatches = 15;

std::string rulesFor(int conditions)
{
    if (conditions == 0) return "";
    std::string text = "  <message name=\"addToolbarButton\">\n";
    for (int i = 0; i < conditions; ++i) {
        text += "    <condition toolbarType=\"main\" commandMetadata=\"legacy-" + std::to_string(i) + "\">";
        // The last one rewrites the command ID, which shows that the rules apply.
        text += i + 1 == conditions ? "<action commandId=\"" + std::to_string(kRewrittenId) + "\"/>" : "<action/>";
        text += "</condition>\n";
    }
    return text + "  </message>\n";
}

double nowNs()
{
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// One sample: a fresh host with `conditions` rules; prints "<ns per call> <allocations per call>".
int runChild(int conditions)
{
    std::string dir = ombrix_bench::makeScratchDir("rules-bench");
    FacadeWorld world(ombrix_bench::copyLibrary(OMBRIX_BENCH_SINK, dir, 1), rulesFor(conditions), dir);
    BenchPlugin& p = world.plugin(0);
    const uint32_t toolbar = p.qualified(1);
    auto calls = [&](long n) { p.addLoop(p.facade, toolbar, L"main", kLocalId, L"button", n); };

    calls(1);
    if (p.lastCommandId() != p.qualified(kLocalId)) ombrix_bench::fail("the call did not arrive qualified");
    if (conditions > 0) {
        std::wstring last = L"legacy-" + std::to_wstring(conditions - 1);
        p.addLoop(p.facade, toolbar, L"main", kLocalId, last.c_str(), 1);
        if (p.lastCommandId() != p.qualified(kRewrittenId)) ombrix_bench::fail("the rules file's rules do not apply");
    }

    // Batches of at least 2 ms each.
    long n = 1;
    for (;;) {
        double start = nowNs();
        calls(n);
        if (nowNs() - start >= 2e6 || n >= (1L << 24)) break;
        n *= 2;
    }
    std::vector<double> perCall;
    for (int i = 0; i < kBatches; ++i) {
        double start = nowNs();
        calls(n);
        perCall.push_back((nowNs() - start) / static_cast<double>(n));
    }
    uint64_t before = ombrix_bench::allocationCount();
    calls(n);
    double allocations = static_cast<double>(ombrix_bench::allocationCount() - before) / static_cast<double>(n);
    std::printf("%.3f %.3f\n", ombrix_bench::median(perCall), allocations);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == kChildFlag) return runChild(std::atoi(argv[2]));

    const std::vector<int> counts = {0, 10, 1000};
    std::map<int, std::vector<double>> ns, allocations;
    for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < counts.size(); ++k) {
            int conditions = counts[(k + static_cast<size_t>(round)) % counts.size()];
            std::istringstream out(ombrix_bench::runSelf({kChildFlag, std::to_string(conditions)}));
            double time = 0, allocs = 0;
            if (!(out >> time >> allocs)) ombrix_bench::fail("a rules child printed no figures");
            ns[conditions].push_back(time);
            allocations[conditions].push_back(allocs);
        }
    }
    double none = ombrix_bench::median(ns[0]);
    double ten = ombrix_bench::median(ns[10]);
    double thousand = ombrix_bench::median(ns[1000]);
    ombrix_bench::reportRatio(
        "rule step of a method with 1,000 conditions on its keys, none matching, vs the method without rules",
        thousand / none, 2.0);
    ombrix_bench::reportInfo("addToolbarButton directed, ns per call: %.1f without rules, %.1f with 10 conditions "
                             "(%.2fx, +%.0f ns), %.1f with 1,000 (+%.2f us); medians of %d fresh hosts each",
                             none, ten, ten / none, ten - none, thousand, (thousand - none) / 1000.0, kRounds);
    if (ombrix_bench::allocationsCounted()) {
        // The whole call, rule step included: the step runs (and looks the
        // method up) with or without rules for it.
        ombrix_bench::reportRatio("heap allocations per directed call through the rule step, 1,000 conditions, none "
                                  "matching",
                                  ombrix_bench::median(allocations[1000]), 0.0);
        ombrix_bench::reportInfo("heap allocations per directed addToolbarButton call: %.2f without rules, %.2f with 10 "
                                 "conditions",
                                 ombrix_bench::median(allocations[0]), ombrix_bench::median(allocations[10]));
    }
    return 0;
}
