// The crash path end to end: a client (prt-crasher) installs the handlers and
// crashes, aborts or hangs in a child process; the stand-in tool records what
// it was started with and the settings file it found.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "impl/prt/prt_settingsbounds.h"
#include "prttestsupport.h"
#include "testsupport.h"

namespace {

using prt_test::ToolRecord;
using prt_test::hex;
using prt_test::isHex;
using prt_test::logHas;

struct CrashRun {
    prt_test::ChildResult child;
    std::vector<ToolRecord> records;
    std::string log;
};

// Runs the crasher (from `folder`, by default beside the stand-in tool) with a
// private folder, a log and an empty bootstrap file of its own.
CrashRun runCrasher(const std::string& scratch, const std::vector<std::string>& arguments,
                    const std::string& bootstrap = "", const std::string& folder = prt_test::programDir())
{
    // Callers may pass a subfolder of the scratch folder that does not exist yet, so it is made
    // here. The path must end with a slash, as file names are appended to it directly.
    std::filesystem::create_directories(scratch);
    std::string privateFolder = prt_test::usePrivateFolder(scratch);
    std::string records = scratch + "records";
    std::filesystem::create_directories(records);
    std::string log = scratch + "crasher.log";
    std::string bootstrapFile = ombrix_test::writeFile(scratch + "bootstrap.properties", bootstrap);

    // The tool is looked for beside the running program, so the folder in argv[0] decides whether
    // the crasher finds one.
    std::vector<std::string> argv = {folder + "prt-crasher"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CrashRun run;
    // Level 5 is needed for the log checks below: several of the records they look for, such as
    // "Failing silently.", are written at that level.
    run.child = prt_test::runChild(argv, {"ORVANE_TEMP_DIR=" + privateFolder, "PRT_STANDIN_RECORD_DIR=" + records,
                                          "PRT_STANDIN_GATE=", "OMBRIX_LOG_FILE=" + log, "OMBRIX_LOG_LEVELS=*=5",
                                          "OMBRIX_BOOTSTRAP_FILE=" + bootstrapFile, prt_test::kCrashAsanOptions});
    run.records = prt_test::readToolRecords(records);
    run.log = prt_test::readBytes(log);
    return run;
}

struct CrashCase {
    const char* name;
    std::vector<std::string> arguments;
    // A value of 0 makes the test expect a normal exit and compare exitCode; otherwise exitCode is
    // not looked at.
    int signal;    // the signal that ends the process, or 0
    int exitCode;  // when it exits instead
    std::vector<std::string> switches;  // after "/flushed" and "/eTriggerSrc:2"
    const char* logText;                // a level-2 record the crash leaves, or ""
    // Decides whether ThreadId must equal the process ID or must differ from it.
    bool onMainThread;
    bool withContext;  // a fault with registers, rather than a hang
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashPath : public ::testing::TestWithParam<CrashCase> {};

// One body for all the ways to end: it checks how the process ended, the tool's command line, the
// settings file the tool found, and the log. The case's fields select the variants.
TEST_P(CrashPath, ReportsOnceWithTheCrashSwitchesAndEndsTheProcessAsItWouldHave)
{
    const CrashCase& c = GetParam();
    CrashRun run = runCrasher(ombrix_test::scratchDir(), c.arguments);
    ASSERT_TRUE(run.child.finished) << "the crasher hung";
    if (c.signal) {
        ASSERT_TRUE(WIFSIGNALED(run.child.status)) << "status " << run.child.status;
        EXPECT_EQ(c.signal, WTERMSIG(run.child.status));
    } else {
        ASSERT_TRUE(WIFEXITED(run.child.status)) << "status " << run.child.status;
        EXPECT_EQ(c.exitCode, WEXITSTATUS(run.child.status));
    }

    // The tool ran to its end before the client did: its record is complete.
    ASSERT_EQ(1u, run.records.size()) << run.log;
    const ToolRecord& tool = run.records[0];
    // The order of the switches is part of the check: path, the two fixed switches, then those of
    // the case.
    std::vector<std::string> expected = {prt_test::programDir() + "HalvoOrvanePrt.exe", "/flushed", "/eTriggerSrc:2"};
    expected.insert(expected.end(), c.switches.begin(), c.switches.end());
    EXPECT_EQ(expected, tool.args);
    // The tool is a direct child of the crashed process, and that process was still there when the
    // tool looked up its parent.
    EXPECT_EQ(run.child.pid, tool.ppid);

    const prt_test::IniFile& ini = tool.ini;
    ASSERT_TRUE(ini.exists);
    EXPECT_TRUE(ini.hasBom);
    EXPECT_EQ(hex(static_cast<uint32_t>(run.child.pid)), ini.value("Config", "ProcessID"));
    std::string thread = ini.value("Config", "ThreadId");
    EXPECT_TRUE(isHex(thread)) << thread;
    if (c.onMainThread) {
        // The main thread's ID is the process ID on Linux, so both settings hold the same
        // hexadecimal text.
        EXPECT_EQ(hex(static_cast<uint32_t>(run.child.pid)), thread);
    } else {
        EXPECT_NE(hex(static_cast<uint32_t>(run.child.pid)), thread);
    }
    for (const char* key : {"ExceptionAddress", "Eip", "Esp", "Ebp"}) {
        // Checked apart from the value, because a hang leaves keys that are present but empty, and
        // an empty value alone would not tell that from a missing key.
        ASSERT_TRUE(ini.has("Config", key)) << key;
        std::string value = ini.value("Config", key);
        if (c.withContext) {
            EXPECT_TRUE(isHex(value)) << key << "=" << value;
            // The frame pointer may be free for other use; the others never are 0.
            if (std::string(key) != "Ebp") {
                EXPECT_NE("0", value) << key;
            }
        } else {
            // A hang has no faulting instruction and no saved registers: ExceptionAddress is
            // written as "0", while Eip, Esp and Ebp stay empty.
            EXPECT_EQ(std::string(key) == "ExceptionAddress" ? "0" : "", value) << key;
        }
    }

    EXPECT_TRUE(logHas(run.log, "Ombrix", 5, "Unhandled Orvane runtime exception has occured. Attempting to launch PRT."));
    EXPECT_TRUE(logHas(run.log, "Ombrix", 5, "Writing exception info and thread ID to .ini file."));
    EXPECT_TRUE(logHas(run.log, "Ombrix", 4, "Managed to launch HalvoOrvanePrt.exe.")) << run.log;
    EXPECT_TRUE(logHas(run.log, "Ombrix", 5, "Cleaning up after the PRT tool."));
    if (*c.logText) {
        EXPECT_TRUE(logHas(run.log, "Ombrix", 2, c.logText)) << run.log;
    }
    if (!c.withContext) {
        EXPECT_TRUE(logHas(run.log, "Ombrix", 5, "UI hang detected, simulate crash, launching PRT."));
    }
}

// The last crash switch follows the client's state: /SI when neither exit nor sign-out was set, /E
// for exit, and /SO when both were set, so sign-out wins over exit. A hang adds /H before it. The
// stuck-exit case has a static object whose destructor never returns, and exit code 1 must be
// reached in spite of it.
INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashPath,
    ::testing::Values(
        CrashCase{"WorkerFaultDuringShutdown", {"segv-worker", "exit"}, SIGSEGV, 0, {"/C", "/E"}, "", false, true},
        CrashCase{"WorkerFaultDuringSignOut", {"segv-worker", "signout", "exit"}, SIGSEGV, 0, {"/C", "/SO"}, "",
                  false, true},
        CrashCase{"StackOverflowOnALibraryThread", {"stack-overflow", "exit"}, SIGSEGV, 0, {"/C", "/E"}, "", false,
                  true},
        CrashCase{"UiThreadFaultAtStartUp", {"segv-ui"}, SIGSEGV, 0, {"/C", "/SI"}, "", true, true},
        CrashCase{"Abort", {"abort"}, SIGABRT, 0, {"/C", "/SI"}, "Abort has been detected!", true, true},
        CrashCase{"PureVirtualCall", {"pure-virtual"}, SIGABRT, 0, {"/C", "/SI"}, "Pure virtual call has been detected!",
                  true, true},
        CrashCase{"UncaughtException", {"uncaught"}, SIGABRT, 0, {"/C", "/SI"},
                  "An uncaught exception has been detected: the worker gave up", false, true},
        CrashCase{"FailedAllocation", {"new-handler"}, SIGABRT, 0, {"/C", "/SI"}, "new exception has been detected!",
                  true, true},
        CrashCase{"ConfirmedHang", {"hang-yes"}, 0, 1, {"/C", "/H", "/SI"}, "", false, false},
        CrashCase{"ConfirmedHangWithAStuckExit", {"hang-yes-stuck-exit"}, 0, 1, {"/C", "/H", "/SI"}, "", false,
                  false}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

TEST(CrashHandlers, TwoThreadsCrashingAtOnceStartOneTool)
{
    // Both workers spin until the other is ready and then fault, which brings the two signals as
    // close together as possible. One record means that the second crash did not start a tool of
    // its own.
    CrashRun run = runCrasher(ombrix_test::scratchDir(), {"two-threads", "exit"});
    ASSERT_TRUE(run.child.finished);
    ASSERT_TRUE(WIFSIGNALED(run.child.status));
    EXPECT_EQ(SIGSEGV, WTERMSIG(run.child.status));
    EXPECT_EQ(1u, run.records.size()) << run.log;
}

TEST(CrashHandlers, TestModeAddsItsSwitchToACrash)
{
    CrashRun run = runCrasher(ombrix_test::scratchDir(), {"segv-worker", "exit"}, "TEST_MODE=true\n");
    ASSERT_EQ(1u, run.records.size()) << run.log;
    // Skips the tool's path, "/flushed" and "/eTriggerSrc:2", which leaves the switches that
    // depend on the client's state. The test mode's switch comes last.
    EXPECT_EQ((std::vector<std::string>{"/C", "/E", "/AT"}),
              std::vector<std::string>(run.records[0].args.begin() + 3, run.records[0].args.end()));
}

TEST(CrashHandlers, ACrashAfterASilentShutdownRequestFailsSilently)
{
    std::string scratch = ombrix_test::scratchDir();
    // "silent" suppresses the report and "disable" turns reporting off, both after the handlers
    // were installed. The process must die of SIGSEGV either way, with no tool started.
    for (std::string option : {"silent", "disable"}) {
        SCOPED_TRACE(option);
        // A folder for each option keeps the first run's records and log out of the second run's
        // checks.
        CrashRun run = runCrasher(scratch + option + "/", {"segv-worker", option});
        ASSERT_TRUE(run.child.finished);
        ASSERT_TRUE(WIFSIGNALED(run.child.status));
        EXPECT_EQ(SIGSEGV, WTERMSIG(run.child.status));
        EXPECT_TRUE(run.records.empty()) << "a tool was started";
        EXPECT_TRUE(logHas(run.log, "Ombrix", 5, "Failing silently.")) << run.log;
    }
}

TEST(CrashHandlers, AConfirmedHangWithReportingDisabledStillEndsWithExitCodeOne)
{
    // With "disable-before" reporting is off before the set-up runs, yet the hang detector still
    // asks and gets a Yes. That answer must end the process even though there is no report to
    // make.
    CrashRun run = runCrasher(ombrix_test::scratchDir(), {"hang-yes", "disable-before"});
    ASSERT_TRUE(run.child.finished);
    ASSERT_TRUE(WIFEXITED(run.child.status));
    EXPECT_EQ(1, WEXITSTATUS(run.child.status));
    EXPECT_TRUE(run.records.empty());
    EXPECT_TRUE(logHas(run.log, "Ombrix", 5, "Failing silently.")) << run.log;
}

TEST(CrashHandlers, AMissingToolIsLoggedAndTheProcessStillEnds)
{
    // The crasher copied to a folder without the tool beside it.
    std::string scratch = ombrix_test::scratchDir();
    std::string lonely = scratch + "lonely/";
    std::filesystem::create_directories(lonely);
    std::filesystem::copy_file(prt_test::programDir() + "prt-crasher", lonely + "prt-crasher");
    // The expected text holds the full path that was tried and the system's wording for ENOENT, so
    // a log that names only the tool would not pass.
    const std::string why = "The problem-report tool " + lonely + "HalvoOrvanePrt.exe could not be started: No such file "
                            "or directory";
    // A crash, and a report the host asks for: both name the path and the reason.
    for (std::string scenario : {"segv-worker", "manual-report"}) {
        SCOPED_TRACE(scenario);
        CrashRun run = runCrasher(scratch + scenario + "/", {scenario}, "", lonely);
        ASSERT_TRUE(run.child.finished);
        // The failed launch must not change how the process ends: the crash keeps its signal, and
        // the report the host asked for returns to main, which exits with 0.
        if (scenario == "segv-worker") {
            ASSERT_TRUE(WIFSIGNALED(run.child.status));
            EXPECT_EQ(SIGSEGV, WTERMSIG(run.child.status));
        } else {
            ASSERT_TRUE(WIFEXITED(run.child.status));
            EXPECT_EQ(0, WEXITSTATUS(run.child.status));
        }
        EXPECT_TRUE(run.records.empty());
        EXPECT_TRUE(logHas(run.log, "Ombrix", 2, "Could not launch HalvoOrvanePrt.exe.")) << run.log;
        EXPECT_TRUE(logHas(run.log, "Ombrix", 2, why)) << run.log;
    }
}

// Every key at its length bound, and as many keys as the file may hold: the
// crash still writes its five values into the file the tool reads.
TEST(CrashHandlers, AFullSettingsFileStillGetsTheCrashValues)
{
    // The crasher fills the settings with long non-ASCII values before it faults. A hexadecimal
    // value read back therefore shows that the crash replaced the filler, and did not merely add a
    // second entry behind it.
    CrashRun run = runCrasher(ombrix_test::scratchDir(), {"full-settings", "exit"});
    ASSERT_TRUE(run.child.finished);
    ASSERT_EQ(1u, run.records.size()) << run.log;
    const prt_test::IniFile& ini = run.records[0].ini;
    EXPECT_EQ(hex(static_cast<uint32_t>(run.child.pid)), ini.value("Config", "ProcessID"));
    // The failure message is cut to 40 bytes because a value that was not replaced may be as long
    // as the bound allows.
    for (const char* key : {"ExceptionAddress", "ThreadId", "Eip", "Esp", "Ebp"})
        EXPECT_TRUE(isHex(ini.value("Config", key))) << key << "=" << ini.value("Config", key).substr(0, 40);
    // A crash value added as a further key, instead of replacing the one already there, would
    // raise this count above the bound.
    EXPECT_EQ(prt::kConfigKeyCount, ini.keys("Config").size());
    size_t otherSections = 0;
    // The crasher puts each other setting in a section of its own, named S0, S1 and so on, so
    // counting the headers that begin with "[S" counts those settings.
    for (const auto& line : ini.lines) otherSections += line.rfind("[S", 0) == 0 ? 1 : 0;
    EXPECT_EQ(prt::kMaxOtherSettings, otherSections);
    EXPECT_EQ(prt::kMaxAdditionalPrtPaths, ini.keys("AdditionalPrtPaths").size());
}

}  // namespace
