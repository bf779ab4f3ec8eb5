// Four running recorder plug-ins in a container: A and B core, C and D
// non-core (product mode "full"), in that list order. A, B and C name IID_X.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "containerfixture.h"

namespace ombrix_test {

inline constexpr GUID IID_X = makeGuid("{AAAAAAAA-0000-0000-0000-000000000001}");

class FourPlugins : public ContainerTest {
protected:
    void SetUp() override
    {
        a = config->addCore(L"recorder_a", plugins::recorderA, {IID_X});
        b = config->addCore(L"recorder_b", plugins::recorderB, {IID_X});
        c = config->addToMode(L"full", L"recorder_c", plugins::recorderC, {IID_X});
        d = config->addToMode(L"full", L"recorder_d", plugins::recorderD);
    }
    void startAll()
    {
        start();
        container->startNonCorePlugins(L"full");
        pumpUntilIdle();
    }
    // What the shutdown events do: one plug-in per call until none is left.
    void workOff(bool logoutOnly)
    {
        for (int steps = 0; container->shutdownNextPlugin(logoutOnly); ++steps)
            ASSERT_LT(steps, 10) << "the shutdown queue does not run empty";
    }
    // "<plugin>:<event>" of the journal's lines for these events, in order.
    std::vector<std::string> sequenceOf(const std::set<std::string>& events) const
    {
        std::vector<std::string> out;
        for (const auto& e : journal.entries())
            if (events.count(e.event)) out.push_back(e.plugin + ":" + e.event);
        return out;
    }
    std::vector<std::string> shutdownSequence() const { return sequenceOf({"loggedOut", "destroy", "released"}); }

    std::shared_ptr<OrvanePluginMetadata> a, b, c, d;
};

}  // namespace ombrix_test
