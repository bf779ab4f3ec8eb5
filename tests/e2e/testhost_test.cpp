// The scriptable test host over the recorder plug-ins: the production start
// and the test-harness start, the product mode, and a clean end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "configwriter.h"
#include "e2e.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;
using ombrix_e2e::ProcessResult;

// Starts the test host executable as a child process over four recorder plug-ins and judges it by
// its exit code, its printed lines, the plug-ins' journal and the files it leaves. The fixture
// writes the configuration; host() adds the rules file, the commands and an environment that
// points the child at this test's own scratch folder and journal. The commands run in the order
// given, ending with uninit.
class TestHost : public ::testing::Test {
protected:
    ProcessResult host(const std::vector<std::string>& options, const std::vector<std::string>& commands)
    {
        std::vector<std::string> args = options;
        args.push_back(config);
        args.push_back(writeFile(dir + "uirules.xml", "<rules/>"));
        args.insert(args.end(), commands.begin(), commands.end());
        return ombrix_e2e::runProcess(OMBRIX_TESTHOST_EXE, args,
                                      {{"ORVANE_TEMP_DIR", dir + "private"},
                                       {"OMBRIX_TEST_JOURNAL", journal.path()},
                                       {"OMBRIX_LOG_LEVELS", "*=3"}});
    }

    // Must stay the first member: the journal and the configuration below are built from it, in
    // declaration order.
    std::string dir = scratchDir();
    Journal journal{dir};
    std::string config = writeConfig(
        dir, {{plugins::recorderA, true}, {plugins::recorderB, true}, {plugins::recorderC, false, "full"},
              {plugins::recorderD, false, "full"}});
};

TEST_F(TestHost, ProductModeStartsTheNonCorePlugins)
{
    for (const auto& options : {std::vector<std::string>{}, std::vector<std::string>{"--test-start"}}) {
        SCOPED_TRACE(options.empty() ? "production start" : "test start");
        // Both passes use one journal path, so the file goes first and each pass is judged on its
        // own entries.
        std::remove(journal.path().c_str());
        ProcessResult run = host(options, {"loaded", "idle", "mode", "Full", "start-noncore", "idle", "loaded", "uninit"});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // The command is given twice: A and B are loaded before the mode is set, C and D join them
        // after start-noncore.
        EXPECT_EQ(ombrix_e2e::linesStartingWith(run, "testhost: loaded"),
                  (std::vector<std::string>{"testhost: loaded 2", "testhost: loaded 4"}));
        EXPECT_EQ(journal.sequence("initPlugin"),
                  (std::vector<std::string>{"recorder_a:initPlugin", "recorder_b:initPlugin", "recorder_c:initPlugin",
                                            "recorder_d:initPlugin"}));
        EXPECT_EQ(journal.sequence("startPlugin"),
                  (std::vector<std::string>{"recorder_a:startPlugin", "recorder_b:startPlugin",
                                            "recorder_c:startPlugin", "recorder_d:startPlugin"}));
        for (const auto& entry : journal.entries()) {
            if (entry.event == "initPlugin" || entry.event == "startPlugin") {
                EXPECT_TRUE(entry.onUiThread) << entry.plugin;
            }
        }
    }
}

TEST_F(TestHost, ProductionStartWritesTheSettingsFileInThePrivateFolder)
{
    ProcessResult run = host({}, {"idle", "uninit"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    struct stat st{};
    ASSERT_EQ(::stat((dir + "private").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner alone may enter.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat((dir + "private/OrvanePRT.ini").c_str(), &st), 0);
}

}  // namespace
