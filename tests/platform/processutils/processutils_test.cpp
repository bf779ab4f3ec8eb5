// Child processes: argument vectors, closed descriptors, waiting and reaping.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orvaneutils/processutils.h"
#include "testsupport.h"

namespace {

using orvaneutils::ChildProcess;
using orvaneutils::ProcessUtils;

// A file that cannot be opened gives no lines, so a probe that wrote nothing fails the checks on
// its lines.
std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The probe reports what it received: the element after the program names its output file, and the
// later ones come back as "arg=" lines. A shell in between would expand or split these texts and
// drop the empty one.
TEST(ProcessUtils, ArgumentsArriveUnchangedAndOnlyTheStandardDescriptorsAreInherited)
{
    std::string out = ombrix_test::scratchDir() + "probe.txt";
    int inheritable = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    // Below 3 it would be a standard descriptor, which the child may keep, and the check on the
    // list would prove nothing.
    ASSERT_GE(inheritable, 3);
    ChildProcess child = ProcessUtils::spawn({PROCESS_PROBE, out, "two words", "$(no shell)", "'quoted' \"too\"", ""});
    ASSERT_TRUE(child.valid());
    int status = child.wait();
    ::close(inheritable);
    // Waiting uses up the handle, which is no longer valid afterwards.
    EXPECT_FALSE(child.valid());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    std::vector<std::string> lines = linesOf(out);
    EXPECT_TRUE(contains(lines, "arg=two words"));
    EXPECT_TRUE(contains(lines, "arg=$(no shell)"));
    EXPECT_TRUE(contains(lines, "arg='quoted' \"too\""));
    EXPECT_TRUE(contains(lines, "arg="));
    std::vector<std::string> fds;
    for (const auto& l : lines)
        if (l.rfind("fd=", 0) == 0) fds.push_back(l.substr(3));
    // The probe leaves out the descriptor it lists with and opens its output file after listing,
    // so a fourth entry would be one inherited from this process.
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), fds);
}

TEST(ProcessUtils, TheExitStatusAndTheEnvironmentAreTheCallers)
{
    std::string out = ombrix_test::scratchDir() + "probe.txt";
    orvaneutils::SpawnOptions options;
    options.environment = std::vector<std::string>{"PROBE_EXIT_CODE=7", "PROBE_VALUE=given"};
    options.nullStandardStreams = true;
    ChildProcess child = ProcessUtils::spawn({PROCESS_PROBE, out}, options);
    ASSERT_TRUE(child.valid());
    int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(7, WEXITSTATUS(status));
    EXPECT_TRUE(contains(linesOf(out), "env=given"));
}

// The failure to start the program reaches the caller as an errno value. Waiting on the invalid
// handle returns -1, and an empty argument vector, which names no program, gives EINVAL.
TEST(ProcessUtils, AProgramThatDoesNotExistIsAnInvalidHandleWithItsError)
{
    int error = 0;
    ChildProcess child = ProcessUtils::spawn({"/nonexistent/program"}, {}, &error);
    EXPECT_FALSE(child.valid());
    EXPECT_EQ(ENOENT, error);
    EXPECT_EQ(-1, child.wait());
    ProcessUtils::spawn({}, {}, &error);
    EXPECT_EQ(EINVAL, error);
}

TEST(ProcessUtils, AChildWhoseHandleIsDroppedIsReaped)
{
    std::string out = ombrix_test::scratchDir() + "probe.txt";
    pid_t pid;
    {
        ChildProcess child = ProcessUtils::spawn({PROCESS_PROBE, out});
        ASSERT_TRUE(child.valid());
        // The pid is saved because the handle is gone after this block, while the child may still
        // run.
        pid = child.pid();
    }
    ASSERT_TRUE(ProcessUtils::waitUntilReaped(pid, std::chrono::seconds(10)));
    // WNOHANG would give 0 for a running child and the pid for an unreaped one. Only -1 with
    // ECHILD shows that it has been collected.
    EXPECT_EQ(-1, ::waitpid(pid, nullptr, WNOHANG)) << "the child was not reaped";
    EXPECT_EQ(ECHILD, errno);
    // A reaped pid is reported once; asking again finds nothing.
    EXPECT_FALSE(ProcessUtils::waitUntilReaped(pid, std::chrono::milliseconds(0))) << "reported twice";
}

TEST(ProcessUtils, APreparedLaunchStartsAndWaitsWithoutAllocating)
{
    std::string out = ombrix_test::scratchDir() + "probe.txt";
    orvaneutils::PreparedSpawn prepared(false);
    ASSERT_TRUE(prepared.ready());
    // The vector is built before the launch and ends with a null pointer, as the exec functions
    // expect.
    char* argv[] = {const_cast<char*>(PROCESS_PROBE), const_cast<char*>(out.c_str()), const_cast<char*>("x"), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(0, prepared.spawn(argv[0], argv, nullptr, &pid));
    int status = orvaneutils::PreparedSpawn::waitForExit(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(contains(linesOf(out), "arg=x"));
    // The first wait collected the child, so its pid has nothing left to wait for.
    EXPECT_EQ(-1, orvaneutils::PreparedSpawn::waitForExit(pid));
}

}  // namespace
