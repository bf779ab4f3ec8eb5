// The "-URI" activation end to end: the test host process over the recorder
// plug-ins A and B, started with a URI on its command line, or handed one by
// a second launch of the test host while it runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "configwriter.h"
#include "e2e.h"
#include "testplugins.h"
#include "testsupport.h"

extern char** environ;

namespace {

using namespace ombrix_test;
using ombrix_e2e::ProcessResult;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A line of the log that holds both texts.
bool logged(const std::string& log, const std::string& logger, const std::string& message)
{
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (contains(line, logger) && contains(line, message)) return true;
    return false;
}

// A test host that runs while the test goes on: its standard input and output
// are pipes the test holds; its standard error goes to a file.
class RunningHost {
public:
    RunningHost(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
                const std::string& errPath)
        : m_errPath(errPath)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> env = ombrix_e2e::environmentWith(environment);
        std::vector<char*> envp = ombrix_e2e::cStrings(env);
        std::vector<std::string> argvText{OMBRIX_TESTHOST_EXE};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char*> argv = ombrix_e2e::cStrings(argvText);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~RunningHost()
    {
        if (m_pid > 0) finish();
    }

    // Reads lines until `line` comes; false when the host's output ended first.
    bool waitFor(const std::string& line)
    {
        for (;;) {
            size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string got = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                m_out_text += got + "\n";
                if (got == line) return true;
                continue;
            }
            char chunk[512];
            ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Lets a waiting "wait-stdin" go on.
    void proceed()
    {
        ssize_t n = ::write(m_in, "go\n", 3);
        (void)n;
    }
    // Waits for the end; returns the exit code.
    int finish()
    {
        if (m_in >= 0) ::close(m_in);
        m_in = -1;
        while (waitFor("\x01")) {
        }
        m_out_text += m_buffer;
        ::close(m_out);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        std::ifstream err(m_errPath);
        std::stringstream text;
        text << err.rdbuf();
        m_err = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    const std::string& out() const { return m_out_text; }
    const std::string& err() const { return m_err; }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_errPath, m_buffer, m_out_text, m_err;
};

class UriActivation : public ::testing::Test {
protected:
    std::vector<std::string> args(const std::vector<std::string>& commands) const
    {
        std::vector<std::string> all = {"--watchdog", "30", config, rules};
        all.insert(all.end(), commands.begin(), commands.end());
        return all;
    }
    std::map<std::string, std::string> environment() const
    {
        return {{"ORVANE_TEMP_DIR", dir + "private"},
                {"OMBRIX_TEST_JOURNAL", journal.path()},
                {"OMBRIX_RESTART_RECORD_ONLY", "1"},
                {"OMBRIX_LOG_LEVELS", "*=5"}};
    }
    ProcessResult launch(const std::vector<std::string>& commands,
                         const std::map<std::string, std::string>& extra = {}) const
    {
        std::map<std::string, std::string> env = environment();
        for (const auto& [key, value] : extra) env[key] = value;
        return ombrix_e2e::runProcess(OMBRIX_TESTHOST_EXE, args(commands), env);
    }
    std::vector<std::string> sequenceOf(const std::set<std::string>& events) const
    {
        std::vector<std::string> out;
        for (const auto& e : journal.entries())
            if (events.count(e.event)) out.push_back(e.plugin + ":" + e.event);
        return out;
    }
    std::vector<std::string> items() const
    {
        std::vector<std::string> out;
        for (const auto& e : journal.entries())
            if (e.event == "defaultActionItems") out.push_back(e.plugin + " " + e.args);
        return out;
    }
    std::vector<std::string> both(const std::string& described) const
    {
        return {"recorder_a " + described, "recorder_b " + described};
    }

    std::string dir = scratchDir();
    Journal journal{dir};
    std::string config = writeConfig(dir, {{plugins::recorderA, true}, {plugins::recorderB, true}});
    std::string rules = writeFile(dir + "uirules.xml", "<rules/>");
};

TEST_F(UriActivation, TheCommandLinesUriFiresOneDefaultActionAfterTheLogin)
{
    ProcessResult run = launch({"-URI", "tel:5550100", "idle", "login", "idle", "login", "idle", "uninit"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Nothing before the login; one default action after it, none for the second login.
    EXPECT_EQ(sequenceOf({"loggedIn", "onDefaultAction"}),
              (std::vector<std::string>{"recorder_a:loggedIn", "recorder_b:loggedIn", "recorder_a:onDefaultAction",
                                        "recorder_b:onDefaultAction", "recorder_a:loggedIn", "recorder_b:loggedIn"}));
    EXPECT_EQ(items(), both("URI=tel:5550100;URISchemeName=tel;secure:URISchemeContent=5550100"));
    for (const auto& e : journal.entries()) {
        if (e.event == "onDefaultAction") {
            EXPECT_TRUE(e.onUiThread);
        }
    }
    EXPECT_TRUE(logged(run.err, "Ombrix-plugincontainer L4", "Firing default action for protocol handler uri : tel"));
    EXPECT_FALSE(contains(run.out + run.err, "5550100"));
}

TEST_F(UriActivation, ALaterLaunchHandsItsUriToTheRunningClientAndEnds)
{
    RunningHost running(args({"login", "idle", "login", "idle", "wait-stdin", "idle", "uninit"}), environment(),
                        dir + "running.err");
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(running.waitFor("testhost: idle"));
    ASSERT_TRUE(running.waitFor("testhost: idle"));  // logged in twice, listening

    ProcessResult later = launch({"-URI", "sip:///5550123//", "idle"});
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(later.lines(), (std::vector<std::string>{"testhost: forwarded"}));  // it never started the library

    running.proceed();
    ASSERT_EQ(running.finish(), 0) << running.out() << running.err();
    EXPECT_TRUE(contains(running.out(), "testhost: stdin\n"));
    EXPECT_EQ(journal.sequence("initPlugin"),
              (std::vector<std::string>{"recorder_a:initPlugin", "recorder_b:initPlugin"}));
    // Two logins, one URI: one default action.
    EXPECT_EQ(items(), both("URI=sip:///5550123//;URISchemeName=sip;secure:URISchemeContent=5550123/"));
    EXPECT_FALSE(contains(running.out() + running.err() + later.out + later.err, "5550123"));
}

TEST_F(UriActivation, ALaterLaunchIsIgnoredBeforeTheLoginAndAfterTheSignOut)
{
    RunningHost running(
        args({"idle", "wait-stdin", "login", "idle", "sign-out", "idle", "wait-stdin", "idle", "uninit"}),
        environment(), dir + "running.err");
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(running.waitFor("testhost: idle"));
    ProcessResult beforeLogin = launch({"-URI", "tel:5550100"});
    EXPECT_EQ(beforeLogin.lines(), (std::vector<std::string>{"testhost: forwarded"}));
    running.proceed();
    ASSERT_TRUE(running.waitFor("testhost: idle"));  // logged in
    ASSERT_TRUE(running.waitFor("testhost: idle"));  // signed out
    ProcessResult afterSignOut = launch({"-URI", "tel:5550100"});
    EXPECT_EQ(afterSignOut.lines(), (std::vector<std::string>{"testhost: forwarded"}));
    running.proceed();
    ASSERT_EQ(running.finish(), 0) << running.out() << running.err();

    EXPECT_TRUE(journal.sequence("onDefaultAction").empty());
    // Before the login nobody listens; after the sign-out the container does, and ignores it.
    EXPECT_TRUE(logged(running.err(), "orvaneutils-CommandLine L4",
                       "Took the arguments of a later launch: 0 value(s) delivered."));
    EXPECT_TRUE(logged(running.err(), "orvaneutils-CommandLine L4",
                       "Took the arguments of a later launch: 1 value(s) delivered."));
    EXPECT_TRUE(logged(running.err(), "Ombrix-plugincontainer L2",
                       "Protocol handler activation while logged out, no action will be taken: "));
    EXPECT_FALSE(contains(running.out() + running.err(), "5550100"));
}

// ---------------------------------------------------------------- senders that misbehave

// A connection to the running client's socket in `folder` (reached through
// the folder's descriptor, whatever the length of its path), or -1.
int connectTo(const std::string& folder)
{
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = "/proc/self/fd/" + std::to_string(dirFd) + "/orvane-instance.sock";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        fd = -1;
    }
    ::close(dirFd);
    return fd;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MisbehavingSenders : public UriActivation {
protected:
    // The running client, logged in and listening, with the deadline for a
    // whole message made short.
    std::unique_ptr<RunningHost> startRunning(const std::string& deadlineMs)
    {
        auto env = environment();
        env["OMBRIX_INSTANCE_DEADLINE_MS"] = deadlineMs;
        auto running = std::make_unique<RunningHost>(args({"login", "idle", "wait-stdin", "idle", "uninit"}), env,
                                                     dir + "running.err");
        EXPECT_TRUE(running->started());
        EXPECT_TRUE(running->waitFor("testhost: idle"));  // logged in, listening
        return running;
    }
    std::string privateFolder() const { return dir + "private/"; }
};

// One byte a second: every byte comes well within a per-read time-out, but
// the whole message does not come within the deadline, and the connection is
// cut. Meanwhile a real launch is served at once, not after it.
TEST_F(MisbehavingSenders, ATricklingSenderIsCutOffAtTheDeadlineWhileAnotherLaunchIsForwardedAtOnce)
{
    auto running = startRunning("4000");
    int fd = connectTo(privateFolder());
    ASSERT_GE(fd, 0);
    const std::string trickled = instanceMessage({"-URI", "tel:5550199"});
    std::atomic<bool> cutOff{false};
    std::atomic<size_t> sent{0};
    std::thread trickler([&] {
        // At most ten bytes, ten seconds: far past the deadline.
        for (size_t i = 0; i < 10 && !cutOff; ++i) {
            if (::send(fd, trickled.data() + i, 1, MSG_NOSIGNAL) != 1) {
                cutOff = true;
                break;
            }
            sent = i + 1;
            pollfd p{fd, POLLIN | POLLRDHUP, 0};
            if (::poll(&p, 1, 1000) > 0) cutOff = true;  // closed by the client
        }
    });
    ProcessResult later = launch({"-URI", "sip:5550123"});
    bool servedWhileTrickling = !cutOff;
    trickler.join();
    ::close(fd);

    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(later.lines(), (std::vector<std::string>{"testhost: forwarded"}));
    EXPECT_TRUE(servedWhileTrickling) << "the launch waited for the trickling sender";
    EXPECT_TRUE(cutOff) << "the trickling sender was not cut off; it sent " << sent << " bytes";
    EXPECT_LT(sent.load(), trickled.size());

    running->proceed();
    ASSERT_EQ(running->finish(), 0) << running->out() << running->err();
    EXPECT_EQ(items(), both("URI=sip:5550123;URISchemeName=sip;secure:URISchemeContent=5550123"));
    EXPECT_TRUE(logged(running->err(), "orvaneutils-CommandLine L2",
                       "Refused a later launch's message: it did not arrive within 4000 ms."));
    EXPECT_FALSE(contains(running->err(), "5550199"));
}

// A launch that gives up waiting (the running client is stopped) ends with
// status 2 and one line; when the client goes on, it finds that launch's
// whole message, and acts on none of it. The next launch is served as usual.
TEST_F(MisbehavingSenders, ALaunchThatGivesUpIsNeverActedOnByTheRunningClient)
{
    auto running = startRunning("5000");
    ASSERT_EQ(::kill(running->pid(), SIGSTOP), 0);
    ProcessResult gaveUp = launch({"-URI", "tel:5550177"},
                                  {{"OMBRIX_INSTANCE_DEADLINE_MS", "300"}, {"OMBRIX_LOG_FILE", dir + "gaveup.log"}});
    ASSERT_EQ(::kill(running->pid(), SIGCONT), 0);
    EXPECT_EQ(gaveUp.exitCode, 2) << gaveUp.out << gaveUp.err;
    EXPECT_EQ(gaveUp.out, "") << "it started a client of its own";
    EXPECT_EQ(gaveUp.err,
              "ombrix-testhost: a test host of this user is running but did not take this command line\n");
    EXPECT_TRUE(logged(fileText(dir + "gaveup.log"), "orvaneutils-CommandLine L2",
                       "The running client did not take the command line within 300 ms; it acts on none of it."));

    ProcessResult next = launch({"-URI", "tel:5550188"});
    EXPECT_EQ(next.lines(), (std::vector<std::string>{"testhost: forwarded"})) << next.err;

    running->proceed();
    ASSERT_EQ(running->finish(), 0) << running->out() << running->err();
    EXPECT_EQ(items(), both("URI=tel:5550188;URISchemeName=tel;secure:URISchemeContent=5550188"));
    EXPECT_TRUE(logged(running->err(), "orvaneutils-CommandLine L2",
                       "A later launch gave up before its message was taken; nothing of it is delivered."));
}

// A command line that cannot be forwarded must not start a second client.
TEST_F(MisbehavingSenders, ACommandLineTooLongToForwardEndsTheLaunchWithStatus2AndTheRunningClientGetsNothing)
{
    auto running = startRunning("5000");
    std::vector<std::string> manySwitches;
    for (int i = 0; i < 3000; ++i) manySwitches.insert(manySwitches.end(), {"-URI", "tel:" + std::to_string(i)});
    const std::vector<std::vector<std::string>> cases = {
        {"-URI", "tel:" + std::string(100 * 1024, '5')},
        manySwitches,
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        std::string logFile = dir + "long" + std::to_string(i) + ".log";
        ProcessResult tooLong = launch(cases[i], {{"OMBRIX_LOG_FILE", logFile}});
        EXPECT_EQ(tooLong.exitCode, 2) << tooLong.out << tooLong.err;
        EXPECT_EQ(tooLong.out, "");
        EXPECT_EQ(tooLong.err,
                  "ombrix-testhost: a test host of this user is running but did not take this command line\n");
        EXPECT_TRUE(logged(fileText(logFile), "orvaneutils-CommandLine L2",
                           "The command line is too long to hand to the running client"));
    }
    running->proceed();
    ASSERT_EQ(running->finish(), 0) << running->out() << running->err();
    EXPECT_TRUE(journal.sequence("onDefaultAction").empty());
    EXPECT_FALSE(contains(running->err(), "Took the arguments of a later launch"));
    EXPECT_FALSE(contains(running->err(), "Refused a later launch"));
}

}  // namespace
