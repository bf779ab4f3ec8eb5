// The runtime thread's cache of the last calling library: an answer is kept
// for that library's address range while the container's module stamp stays,
// and asked afresh otherwise.
#include "impl/runtime/callercache.h"

#include <gtest/gtest.h>

#include <memory>

#include "impl/container/plugincontainer.h"
#include "qel/qellogger.h"

namespace {

// A container whose table answers what the test says and counts the questions.
class ScriptedContainer final : public PluginContainer {
public:
    int32_t answer = -1;
    uint64_t stamp = 1;
    int lookups = 0;
    // Ignores the address, so a table that is asked always gives the scripted answer. Which
    // addresses share a library is for the cache to find out.
    int32_t getPluginIdByModule(const void*) override
    {
        ++lookups;
        return answer;
    }
    uint64_t moduleGeneration() override { return stamp; }
};

// Two functions of this executable, used only for their addresses: different pointers in the same
// library.
void codeHere() {}
void moreCodeHere() {}

// One lookup and its setting. The steps share one cache, so their order matters: each expectation
// rests on what the earlier steps left behind.
struct Step {
    const char* what;
    const void* address;
    int container;  // 0 or 1
    uint64_t stamp;
    int32_t tableAnswer;
    int32_t expected;
    bool asksTheTable;
};

TEST(CallerCache, KeepsTheLastLibrarysAnswerOnlyWhileItsContainersStampStays)
{
    const void* here = reinterpret_cast<const void*>(&codeHere);
    const void* hereToo = reinterpret_cast<const void*>(&moreCodeHere);
    const void* elsewhere = reinterpret_cast<const void*>(&QELLog_isDebugEnabled);  // another library
    // Where the table must not be asked, its answer differs from the expected one: step two offers
    // 9 but expects the kept 7. The last step expects the 5 kept under stamp 2 in container 1,
    // which shows that neither the stamp-0 answers nor the two unresolved addresses replaced it.
    const Step steps[] = {
        {"first call", here, 0, 1, 7, 7, true},
        {"the same library under the same stamp", hereToo, 0, 1, 9, 7, false},
        {"another library", elsewhere, 0, 1, 9, 9, true},
        {"back again: only the last range is kept", here, 0, 1, 7, 7, true},
        {"a library remembered or plug-ins pruned: a new stamp", hereToo, 0, 2, 8, 8, true},
        {"kept under the new stamp", here, 0, 2, 1, 8, false},
        {"another container", here, 1, 2, 5, 5, true},
        {"a stamp of 0 is never kept", here, 1, 0, 4, 4, true},
        {"and asked again", here, 1, 0, 3, 3, true},
        {"an address in the lowest 64 KiB", reinterpret_cast<const void*>(0x1234), 0, 2, 6, -1, false},
        {"an address in no loaded object", reinterpret_cast<const void*>(0x10000), 0, 2, 6, -1, false},
        {"what was kept outlives those", here, 1, 2, 2, 5, false},
    };
    std::shared_ptr<ScriptedContainer> containers[] = {std::make_shared<ScriptedContainer>(),
                                                       std::make_shared<ScriptedContainer>()};
    CallerCache cache;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ScriptedContainer& container = *containers[step.container];
        container.stamp = step.stamp;
        container.answer = step.tableAnswer;
        // The counter runs on over the steps, so only its difference tells whether this lookup
        // asked.
        int before = container.lookups;
        EXPECT_EQ(cache.lookup(container, step.address), step.expected);
        EXPECT_EQ(container.lookups - before, step.asksTheTable ? 1 : 0);
    }
}

}  // namespace
