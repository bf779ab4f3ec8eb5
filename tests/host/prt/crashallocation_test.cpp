// The crash path when memory is gone: the crasher runs with the test allocator
// preloaded (allocator/prtallocator.cpp), which from the moment of the fault
// fails, reports or blocks every allocation. The tool must be started all the
// same, and the crashing thread must not allocate on its way there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "prttestsupport.h"
#include "testsupport.h"

namespace {

// Decided at compile time: GCC defines the __SANITIZE_ macros, Clang answers through
// __has_feature. The __has_feature test sits in a nested #if because a preprocessor without it
// could not parse the call, even behind a defined() check on the same line.
bool underSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

struct AllocationRun {
    prt_test::ChildResult child;
    std::vector<prt_test::ToolRecord> records;
    std::string log;
    std::vector<std::string> allocations;  // the allocator's report, one line each
};

// Runs one scenario to its end and then collects what it left behind. Names are appended to
// scratch directly, so it must end with a slash.
AllocationRun runCrasher(const std::string& scratch, const std::string& scenario, const std::string& levels,
                         bool preload)
{
    std::filesystem::create_directories(scratch + "private");
    std::filesystem::permissions(scratch + "private", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(scratch + "records");
    std::vector<std::string> env = {"ORVANE_TEMP_DIR=" + scratch + "private/",
                                    "PRT_STANDIN_RECORD_DIR=" + scratch + "records",
                                    "PRT_STANDIN_GATE=",
                                    "OMBRIX_LOG_FILE=" + scratch + "crasher.log",
                                    "OMBRIX_LOG_LEVELS=" + levels,
                                    "OMBRIX_BOOTSTRAP_FILE=" + ombrix_test::writeFile(scratch + "bootstrap", ""),
                                    "PRT_ALLOC_REPORT=" + scratch + "allocations.txt",
                                    prt_test::kCrashAsanOptions};
#ifdef PRT_TEST_ALLOCATOR
    // Without the macro nothing is preloaded. The alloc- scenarios then find no arming function
    // and exit with code 4, which the test reports as a process that no signal ended.
    if (preload) env.push_back(std::string("LD_PRELOAD=") + PRT_TEST_ALLOCATOR);
#else
    (void)preload;
#endif
    AllocationRun run;
    // A crash path that allocates under the blocking allocator never ends.
    run.child = prt_test::runChild({prt_test::programDir() + "prt-crasher", scenario}, env, std::chrono::seconds(20));
    run.records = prt_test::readToolRecords(scratch + "records");
    run.log = prt_test::readBytes(scratch + "crasher.log");
    // One entry per line, in the order of the report. An empty report gives an empty vector, which
    // the test takes as an allocator that was never armed.
    std::istringstream lines(prt_test::readBytes(scratch + "allocations.txt"));
    for (std::string line; std::getline(lines, line);) run.allocations.push_back(line);
    return run;
}

struct AllocationCase {
    const char* name;
    const char* scenario;
    const char* levels;  // "" is the default level, 4
    int signal;
    // Compared with the end of a report line, so it is the size the crasher asks for, written in
    // decimal.
    const char* trigger;  // the allocation that is the fault itself, "" for none
    const char* logText;  // a level-2 record the crash leaves, or ""
};

void PrintTo(const AllocationCase& c, std::ostream* os) { *os << c.name; }

class CrashWithoutMemory : public ::testing::TestWithParam<AllocationCase> {};

// Checks three things in turn: the process still died of its own signal, the crashing thread added
// nothing to the allocation report, and the tool was started once with complete crash values.
TEST_P(CrashWithoutMemory, StartsTheToolAndTheCrashingThreadAllocatesNothing)
{
    if (underSanitizer()) GTEST_SKIP() << "the sanitizers replace the allocator";
    const AllocationCase& c = GetParam();
    AllocationRun run = runCrasher(ombrix_test::scratchDir(), c.scenario, c.levels, true);
    ASSERT_TRUE(run.child.finished) << "the crash path blocked\n" << run.log;
    ASSERT_TRUE(WIFSIGNALED(run.child.status)) << "status " << run.child.status << "\n" << run.log;
    EXPECT_EQ(c.signal, WTERMSIG(run.child.status));

    ASSERT_FALSE(run.allocations.empty()) << "the test allocator was not armed";
    // On Linux the main thread's ID equals the process ID, so the child's pid picks out the
    // crashing thread's lines.
    const std::string mine = std::string(" ") + std::to_string(run.child.pid);  // the crash comes on the main thread
    EXPECT_EQ("armed" + mine, run.allocations[0]);
    std::vector<std::string> made;
    std::string trigger = c.trigger;  // only the first such allocation is the fault itself
    for (size_t i = 1; i < run.allocations.size(); ++i) {
        const std::string& line = run.allocations[i];
        // Other threads may allocate, so their lines are passed over. The space after the ID keeps
        // thread 123 from matching a line of thread 1234.
        if (line.rfind("alloc" + mine + " ", 0) != 0 && line.rfind("free" + mine + " ", 0) != 0) continue;
        // With pid 77 and trigger "4242", the first "alloc 77 4242" is excused and the trigger
        // cleared, so a second identical line counts as a failure. The line is also not excused
        // when this thread has already allocated or freed something before it.
        if (!trigger.empty() && line == "alloc" + mine + " " + trigger && made.empty()) {
            trigger.clear();
            continue;
        }
        made.push_back(line);
    }
    // The streamed operands are evaluated only when the check fails, so front() is not reached
    // with an empty vector.
    EXPECT_TRUE(made.empty()) << made.size() << " allocations on the crash path, the first: " << made.front();

    ASSERT_EQ(1u, run.records.size()) << run.log;
    // args[0] is the tool's path, so the comparison starts one further on.
    EXPECT_EQ((std::vector<std::string>{"/flushed", "/eTriggerSrc:2", "/C", "/SI"}),
              std::vector<std::string>(run.records[0].args.begin() + 1, run.records[0].args.end()));
    const prt_test::IniFile& ini = run.records[0].ini;
    for (const char* key : {"ProcessID", "ExceptionAddress", "ThreadId", "Eip", "Esp"})
        EXPECT_FALSE(ini.value("Config", key).empty()) << key;

    EXPECT_TRUE(prt_test::logHas(run.log, "Ombrix", 4, "Managed to launch HalvoOrvanePrt.exe.")) << run.log;
    if (*c.logText) {
        EXPECT_TRUE(prt_test::logHas(run.log, "Ombrix", 2, c.logText)) << run.log;
    }
    // Compares two booleans, so it checks both directions: the level-5 record must be there with
    // "*=6" and must be absent at the default level 4.
    EXPECT_EQ(std::string(c.levels) == "*=6",
              prt_test::logHas(run.log, "Ombrix", 5, "Writing exception info and thread ID to .ini file."))
        << run.log;
}

// Each scenario runs at the default level and at level 6, because writing the additional log
// records must not allocate either. The triggers match the crasher's requests: operator new(4242)
// and malloc(16). The counted fault has none, since a plain bad store allocates nothing.
INSTANTIATE_TEST_SUITE_P(
    Allocator, CrashWithoutMemory,
    ::testing::Values(
        AllocationCase{"CountedFault", "alloc-count-segv", "", SIGSEGV, "", ""},
        AllocationCase{"CountedFaultAtLevel6", "alloc-count-segv", "*=6", SIGSEGV, "", ""},
        AllocationCase{"EveryAllocationFails", "alloc-fail-new", "", SIGABRT, "4242",
                       "new exception has been detected!"},
        AllocationCase{"EveryAllocationFailsAtLevel6", "alloc-fail-new", "*=6", SIGABRT, "4242",
                       "new exception has been detected!"},
        AllocationCase{"FaultWithTheAllocatorLockHeld", "alloc-lock-segv", "", SIGSEGV, "16", ""},
        AllocationCase{"FaultWithTheAllocatorLockHeldAtLevel6", "alloc-lock-segv", "*=6", SIGSEGV, "16", ""}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return std::string(info.param.name); });

TEST(CrashWithoutMemory, ARealExhaustionOfTheAddressSpaceStillStartsTheTool)
{
    if (underSanitizer()) GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
    // No allocator is preloaded, so run.allocations says nothing here. The crasher limits its own
    // address space to 64 MiB above its present size and uses that up before operator new gives
    // up.
    AllocationRun run = runCrasher(ombrix_test::scratchDir(), "out-of-memory-real", "", false);
    ASSERT_TRUE(run.child.finished) << run.log;
    ASSERT_TRUE(WIFSIGNALED(run.child.status)) << "status " << run.child.status << "\n" << run.log;
    EXPECT_EQ(SIGABRT, WTERMSIG(run.child.status));
    ASSERT_EQ(1u, run.records.size()) << run.log;
    EXPECT_FALSE(run.records[0].ini.value("Config", "Eip").empty());
    EXPECT_TRUE(prt_test::logHas(run.log, "Ombrix", 2, "new exception has been detected!")) << run.log;
}

}  // namespace
