// The library's main job, end to end: the demo host process starts the
// sample plug-ins, the product mode starts the non-core ones, the toolbar
// calls travel between them under the sample rules, and the process ends 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e.h"
#include "testsupport.h"

namespace {

using ombrix_e2e::ProcessResult;

size_t indexOf(const std::vector<std::string>& lines, const std::string& line)
{
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? std::string::npos : static_cast<size_t>(it - lines.begin());
}

TEST(Demo, StartsTheSamplePluginsAndEndsCleanly)
{
    std::string dir = ombrix_test::scratchDir();
    ProcessResult run = ombrix_e2e::runProcess(OMBRIX_DEMO_EXE, {},
                                     {{"ORVANE_TEMP_DIR", dir + "private"}, {"OMBRIX_LOG_LEVELS", "*=3"}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    auto lines = run.lines();

    const std::vector<std::string> inOrder = {
        "[sample shell] initPlugin",
        "[sample core] initPlugin",
        "[demo] 2 core plug-in(s) created",
        "[sample feature] initPlugin",
        "[sample feature] startPlugin",
        "[sample shell] startPlugin",
        "[sample feature] toolbar 03000001 (main) is there; adding buttons",
        "[sample shell] shows button 02000001 \"compose\" on the main toolbar (toolbar 1, position 5)",
        "[sample feature] command 1 pressed on toolbar 03000001",
        // rewritten by the sample rules: every toolbar, at the front
        "[sample shell] shows button 02000002 \"call\" on the main toolbar (toolbar every, position 0)",
        "[sample feature] command 2 pressed on toolbar 03000001",
        "[demo] 4 plug-in(s) running; the UI loop is idle",
        "[demo] done",
    };
    size_t last = 0;
    for (const auto& line : inOrder) {
        size_t at = indexOf(lines, line);
        ASSERT_NE(at, std::string::npos) << "missing: " << line << "\n" << run.out;
        EXPECT_GE(at, last) << "out of order: " << line << "\n" << run.out;
        last = at;
    }
    // The core plug-ins start only after both were initialised and the
    // non-core ones only after the product mode was chosen.
    EXPECT_LT(indexOf(lines, "[sample core] initPlugin"), indexOf(lines, "[sample shell] startPlugin"));
    EXPECT_LT(indexOf(lines, "[demo] product mode \"standard\": starting its plug-ins"),
              indexOf(lines, "[sample extra] initPlugin"));
    EXPECT_NE(indexOf(lines, "[sample core] context provider says \"hello from the sample context provider\""),
              std::string::npos);
    // Dropped by the sample rules.
    EXPECT_EQ(run.out.find("legacy-print"), std::string::npos);
}

}  // namespace
