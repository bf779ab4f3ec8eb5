// Login, notifications, exit, sign-out and relaunch end to end: the test host
// process over the recorder plug-ins A, B (core) and C, D (non-core, mode
// "full"), its UI loop run until the library posts quit.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "configwriter.h"
#include "e2e.h"
#include "testplugins.h"
#include "testsupport.h"

extern char** environ;

namespace {

using namespace ombrix_test;
using ombrix_e2e::ProcessResult;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The mode comes first because start-noncore starts the plug-ins of the mode that is set. Each
// idle empties the UI queue, so C and D are up before the login, and the login has been delivered
// before the commands of a test follow.
const std::vector<std::string> kStartAndLogin = {"mode", "full", "start-noncore", "idle", "login", "idle"};

// The left side is taken by value, so kStartAndLogin itself stays unchanged. The right side has to
// be spelled out as a vector at the call, since a bare brace list cannot be an operand of +.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test gets a new fixture, and with it its own journal, configuration and rules. A test runs
// the host process to its end and then checks two records: the lines the host printed, and the
// journal in which the recorder plug-ins noted their calls. The journal path reaches the child
// through the environment.
class Lifecycle : public ::testing::Test {
protected:
    ProcessResult host(const std::vector<std::string>& commands, const std::string& switches = "",
                       const std::string& configPath = "")
    {
        // The host reads options first, then the two file paths, then the commands, so this order
        // is fixed. An empty configPath selects the fixture's own configuration. The watchdog ends
        // a hanging run with exit code 124, which fails the exit code check of the test.
        std::vector<std::string> args = {"--watchdog", "60", configPath.empty() ? config : configPath, rules};
        args.insert(args.end(), commands.begin(), commands.end());
        return ombrix_e2e::runProcess(OMBRIX_TESTHOST_EXE, args, environment(switches));
    }
    std::map<std::string, std::string> environment(const std::string& switches) const
    {
        return {{"ORVANE_TEMP_DIR", dir + "private"},
                {"OMBRIX_TEST_JOURNAL", journal.path()},
                {"OMBRIX_TEST_SWITCHES", switches},
                {"OMBRIX_RESTART_RECORD_ONLY", "1"},
                {"OMBRIX_LOG_LEVELS", "*=4,Ombrix-plugincontainer=5"}};
    }
    // Filters the journal by several events at once and keeps its order, so a test can check how
    // different events of different plug-ins interleave. An entry comes out as
    // "recorder_a:destroy".
    std::vector<std::string> sequenceOf(const std::set<std::string>& events) const
    {
        std::vector<std::string> out;
        for (const auto& e : journal.entries())
            if (events.count(e.event)) out.push_back(e.plugin + ":" + e.event);
        return out;
    }
    // Compares whole lines and returns the first match. A missing line gives npos, the largest
    // size_t, so an EXPECT_LT fails when the line on its left side was never printed.
    static size_t indexOf(const std::vector<std::string>& lines, const std::string& line)
    {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? std::string::npos : static_cast<size_t>(it - lines.begin());
    }

    // Declared first because members are initialised in declaration order and the journal, the
    // configuration and the rules are all placed in this folder. File names are appended directly,
    // so the path has to end with a slash.
    std::string dir = scratchDir();
    Journal journal{dir};
    std::string config = writeConfig(dir, {{plugins::recorderA, true},
                                           {plugins::recorderB, true},
                                           {plugins::recorderC, false, "full"},
                                           {plugins::recorderD, false, "full"}});
    // Holds a single rule, for addToolbarButton. The veto test relies on that name being the only
    // one left once the rules added at run time are gone.
    std::string rules = writeFile(dir + "uirules.xml",
                                  "<ui-rules><message name=\"addToolbarButton\"><condition toolbarType=\"conversation\">"
                                  "<action toolbarId=\"-1\"/></condition></message></ui-rules>\n");
};

TEST_F(Lifecycle, NotificationsReachTheRunningPluginsOnTheUiThread)
{
    // This script ends with uninit and never asks for a shutdown. The switches make A call the
    // runtime from inside its initPlugin, C broadcast from a worker thread and handle the default
    // action, and B call delegateLocal.
    ProcessResult run = host(kStartAndLogin + std::vector<std::string>{"default-action", "open", "app-state", "3",
                                                                          "delegate", "host", "idle", "uninit"},
                             "recorder_a.gatedCallsInInit,recorder_c.broadcastFromWorker,recorder_b.delegateLocal,"
                             "recorder_c.handleDefaultAction");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(ombrix_e2e::linesStartingWith(run, "testhost: login"), ElementsAre("testhost: login 0x0"));

    // Called inside A's initPlugin, before the container had finished loading.
    std::vector<JournalEntry> entries = journal.entries();
    auto gated = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.event == "gated"; });
    ASSERT_NE(gated, entries.end());
    // 0x80004005 is E_FAIL: all four calls are refused while the plug-ins are still loading.
    EXPECT_EQ(gated->args,
              "sendBroadcast=0x80004005,delegateLocal=0x80004005,defaultAction=0x80004005,appStateChanged=0x80004005");

    EXPECT_THAT(journal.sequence("loggedIn"), ElementsAre("recorder_a:loggedIn", "recorder_b:loggedIn",
                                                          "recorder_c:loggedIn", "recorder_d:loggedIn"));
    EXPECT_THAT(journal.sequence("onBroadcast"), ElementsAre("recorder_a:onBroadcast", "recorder_b:onBroadcast",
                                                             "recorder_c:onBroadcast", "recorder_d:onBroadcast"));
    // Exactly one entry, B's own call with the numbers 7 and 8. The host's delegate command passes
    // 1 and 2 from code that belongs to no plug-in, and it must not show up here.
    EXPECT_THAT(journal.sequence("onDelegateLocal"), ElementsAre("recorder_b:onDelegateLocal"));
    // C handles the action, which ends the walk, so D is not asked.
    EXPECT_THAT(journal.sequence("onDefaultAction"), ElementsAre("recorder_a:onDefaultAction",
                                                                 "recorder_b:onDefaultAction",
                                                                 "recorder_c:onDefaultAction"));
    EXPECT_EQ(journal.sequence("onAppStateChanged").size(), 4u);
    for (const auto& e : entries) {
        if (e.event == "sendBroadcast") {
            EXPECT_FALSE(e.onUiThread);  // sent from C's worker thread
            EXPECT_EQ(e.args, "0x0");
        }
        // Events that are not in this map have no fixed arguments to compare and are passed over.
        const std::map<std::string, std::string> expectedArgs = {
            {"onBroadcast", "recorder_c from worker"}, {"onDelegateLocal", "recorder_b,7,8"},
            {"onAppStateChanged", "3,refs=2"}};
        if (auto it = expectedArgs.find(e.event); it != expectedArgs.end()) {
            EXPECT_EQ(e.args, it->second);
        }
        // The "on" prefix covers the notifications; loggedIn does not have it and is named
        // separately. sendBroadcast does not match either, which matters because it is recorded on
        // the worker thread.
        if (e.event.rfind("on", 0) == 0 || e.event == "loggedIn") {
            EXPECT_TRUE(e.onUiThread) << e.event;
        }
    }
}

TEST_F(Lifecycle, ExitShutsThePluginsDownInTheOrderADCBAndTheHostEnds)
{
    // The notice has to be arranged before run, because run returns only after the library has
    // posted quit, and the commands behind it would come too late to cause that.
    ProcessResult run = host(kStartAndLogin + std::vector<std::string>{"shutdown", "destroy-complete-when-done", "run"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    auto lines = run.lines();
    EXPECT_NE(indexOf(lines, "testhost: run 0"), std::string::npos) << run.out;
    // The check above has already shown that the "run 0" line exists, so this one really compares
    // two positions.
    EXPECT_LT(indexOf(lines, "testhost: destroy-complete sent"), indexOf(lines, "testhost: run 0"));
    EXPECT_NE(indexOf(lines, "testhost: done"), std::string::npos);

    // All four are asked before the first one is logged out. Then the first plug-in goes, followed
    // by the others from last to second. The non-core D and C are released right after their own
    // destroy, while the core plug-ins A and B are released only when B, the last, has been
    // destroyed.
    EXPECT_THAT(sequenceOf({"canShutdown", "loggedOut", "destroy", "released"}),
                ElementsAre("recorder_a:canShutdown", "recorder_b:canShutdown", "recorder_c:canShutdown",
                            "recorder_d:canShutdown", "recorder_a:loggedOut", "recorder_a:destroy",
                            "recorder_d:loggedOut", "recorder_d:destroy", "recorder_d:released",
                            "recorder_c:loggedOut", "recorder_c:destroy", "recorder_c:released",
                            "recorder_b:loggedOut", "recorder_b:destroy", "recorder_a:released",
                            "recorder_b:released"));
    for (const auto& text : {"about to shutdownPlugins!", "shutdownEvent enqueued!", "Logging out recorder_d.so",
                             "Destroying recorder_d.so", "Cleaning Up Plugins", "Exiting Runtime", "Posting to exit"})
        EXPECT_NE(run.err.find(text), std::string::npos) << text;
}

TEST_F(Lifecycle, AVetoStopsTheWalkAndKeepsTheRulesAddedAtRunTime)
{
    // The first shutdown meets B's veto, and the rules and loaded commands after it show that
    // nothing was lost. The second one goes through. Its rules command follows without an idle, so
    // the rule added at run time must be gone as soon as the request has returned.
    ProcessResult run =
        host(kStartAndLogin + std::vector<std::string>{"add-rule", "registeredAtRunTime", "shutdown", "idle", "rules",
                                                       "loaded", "shutdown", "rules", "destroy-complete-when-done",
                                                       "run"},
             "recorder_b.vetoShutdownOnce");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(ombrix_e2e::linesStartingWith(run, "testhost: rules"),
                ElementsAre("testhost: rules addToolbarButton,registeredAtRunTime", "testhost: rules addToolbarButton"));
    EXPECT_THAT(ombrix_e2e::linesStartingWith(run, "testhost: loaded"), ElementsAre("testhost: loaded 4"));
    // Two entries from the vetoed walk and four from the complete one. The second request starts
    // again at A instead of resuming behind B.
    EXPECT_THAT(journal.sequence("canShutdown"),
                ElementsAre("recorder_a:canShutdown", "recorder_b:canShutdown",  // B vetoes; C is never asked
                            "recorder_a:canShutdown", "recorder_b:canShutdown", "recorder_c:canShutdown",
                            "recorder_d:canShutdown"));
    EXPECT_NE(indexOf(run.lines(), "testhost: run 0"), std::string::npos);
}

TEST_F(Lifecycle, ADeferredDestructionEndsTheRunOnlyAfterItsNotice)
{
    // plugin-id is asked while C is still loaded. The idle lets the host's notice go out while C's
    // destruction is pending, and complete-destroy has to come before run, since only C's report
    // lets the loop end.
    ProcessResult run = host(kStartAndLogin + std::vector<std::string>{"plugin-id", plugins::recorderC, "shutdown",
                                                                          "destroy-complete-when-done", "idle",
                                                                          "loaded", "complete-destroy",
                                                                          plugins::recorderC, "run"},
                             "recorder_c.deferDestroy");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    auto lines = run.lines();
    // The host's notice found C's destruction pending: nothing was released.
    EXPECT_LT(indexOf(lines, "testhost: destroy-complete sent"), indexOf(lines, "testhost: loaded 2"));
    // The 0 is the answer of C's own function. The host prints -1 when the library is not loaded
    // or does not have that function.
    EXPECT_LT(indexOf(lines, "testhost: loaded 2"), indexOf(lines, "testhost: complete-destroy 0"));
    EXPECT_NE(indexOf(lines, "testhost: run 0"), std::string::npos);
    // D does not wait for C and is released at once. C is released only after its destroyComplete,
    // and A and B only after C.
    EXPECT_THAT(sequenceOf({"destroy", "destroyComplete", "released"}),
                ElementsAre("recorder_a:destroy", "recorder_d:destroy", "recorder_d:released", "recorder_c:destroy",
                            "recorder_b:destroy", "recorder_c:destroyComplete", "recorder_c:released",
                            "recorder_a:released", "recorder_b:released"));
    // The notice came from C's own code, and the runtime told it was C's.
    auto id = ombrix_e2e::linesStartingWith(run, "testhost: plugin-id ");
    ASSERT_EQ(id.size(), 1u);
    // "testhost: plugin-id " is 20 characters long, so substr(20) leaves just the number. The
    // newline at the end keeps an ID of 1 from matching a logged 12.
    EXPECT_NE(run.err.find("onDestroyComplete is received from plugin id: " + id[0].substr(20) + "\n"),
              std::string::npos)
        << run.err;
}

TEST_F(Lifecycle, EventsPluginsQueueDuringTheShutdownRunBeforeTheNextPluginGoes)
{
    ProcessResult run = host(kStartAndLogin + std::vector<std::string>{"shutdown", "destroy-complete-when-done", "run"},
                             "recorder_a.broadcastOnLoggedOut");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The broadcast that A sends while being logged out reaches all four plug-ins, A included,
    // before D's logout begins. An event left until the end of the shutdown would find D, C and B
    // already logged out.
    EXPECT_THAT(sequenceOf({"loggedOut", "onBroadcast"}),
                ElementsAre("recorder_a:loggedOut", "recorder_a:onBroadcast", "recorder_b:onBroadcast",
                            "recorder_c:onBroadcast", "recorder_d:onBroadcast", "recorder_d:loggedOut",
                            "recorder_c:loggedOut", "recorder_b:loggedOut"));
}

TEST_F(Lifecycle, SignOutKeepsTheCorePluginsAndALoginStartsTheOthersAgain)
{
    // The two sign-outs follow each other without an idle, so the second finds the first still in
    // progress. The idle after them finishes the sign-out before loaded counts the plug-ins.
    ProcessResult run = host(kStartAndLogin + std::vector<std::string>{"sign-out", "sign-out", "idle", "loaded",
                                                                          "login", "start-noncore", "idle", "loaded",
                                                                          "shutdown", "destroy-complete-when-done",
                                                                          "run"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(ombrix_e2e::linesStartingWith(run, "testhost: loaded"),
                ElementsAre("testhost: loaded 2", "testhost: loaded 4"));
    EXPECT_NE(run.err.find("isCurrentlyLoggingOut, nothing to do!"), std::string::npos);  // the second sign-out
    // A and B are initialised once and survive the sign-out; C and D are initialised again after
    // the second login.
    EXPECT_THAT(journal.sequence("initPlugin"),
                ElementsAre("recorder_a:initPlugin", "recorder_b:initPlugin", "recorder_c:initPlugin",
                            "recorder_d:initPlugin", "recorder_c:initPlugin", "recorder_d:initPlugin"));
    // Sign-out: all four logged out, C and D destroyed; then the exit.
    EXPECT_THAT(sequenceOf({"loggedOut", "destroy"}),
                ElementsAre("recorder_a:loggedOut", "recorder_d:loggedOut", "recorder_d:destroy",
                            "recorder_c:loggedOut", "recorder_c:destroy", "recorder_b:loggedOut",
                            "recorder_a:loggedOut", "recorder_a:destroy", "recorder_d:loggedOut",
                            "recorder_d:destroy", "recorder_c:loggedOut", "recorder_c:destroy",
                            "recorder_b:loggedOut", "recorder_b:destroy"));
    // Four for each of the two logins. The second login is requested before start-noncore, yet C
    // and D still receive theirs.
    EXPECT_EQ(journal.sequence("loggedIn").size(), 8u);
    EXPECT_NE(indexOf(run.lines(), "testhost: run 0"), std::string::npos);
}

TEST_F(Lifecycle, AnExitWithNoRunningPluginEnds)
{
    // C is non-core and the script never starts a mode, so no plug-in runs and the shutdown has
    // nothing to work through. It must still reach the exit. The subfolder keeps this
    // configuration apart from the fixture's.
    std::string nothingRuns = writeConfig(dir + "idle/", {{plugins::recorderC, false, "full"}});
    ProcessResult run = host({"shutdown", "destroy-complete-when-done", "run"}, "", nothingRuns);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(indexOf(run.lines(), "testhost: run 0"), std::string::npos);
    EXPECT_NE(run.err.find("Exiting Runtime"), std::string::npos);
}

TEST_F(Lifecycle, RelaunchIsRecordedOnceBeforeTheFirstPluginGoesAndNotWhenVetoed)
{
    ProcessResult run =
        host(kStartAndLogin + std::vector<std::string>{"relaunch", "destroy-complete-when-done", "run", "restarts"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(ombrix_e2e::linesStartingWith(run, "testhost: restarts"), ElementsAre("testhost: restarts 1"));
    std::vector<JournalEntry> entries = journal.entries();
    auto first = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.event == "destroy"; });
    ASSERT_NE(first, entries.end());
    EXPECT_EQ(first->plugin, "recorder_a");
    // The recorder noted one restart request at the moment A was destroyed, so the request was
    // recorded before the first plug-in went.
    EXPECT_EQ(first->args, "completesLater=0,restarts=1");

    // The second run uses the same journal path. Destroy entries left from the first run would
    // break the IsEmpty check below.
    std::remove(journal.path().c_str());
    // There is no run command here: after a veto no quit is posted, and the loop would serve until
    // the watchdog struck. idle is enough to let the request be worked off.
    run = host(kStartAndLogin + std::vector<std::string>{"relaunch", "idle", "restarts", "loaded"},
               "recorder_b.vetoShutdownOnce");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(ombrix_e2e::linesStartingWith(run, "testhost: restarts"), ElementsAre("testhost: restarts 0"));
    EXPECT_THAT(ombrix_e2e::linesStartingWith(run, "testhost: loaded"), ElementsAre("testhost: loaded 4"));
    EXPECT_THAT(journal.sequence("destroy"), IsEmpty());
}

// The restart itself: the first run asks for a relaunch and ends; the client
// starts again with the same arguments, finds the marker and just exits.
// Its standard output is a pipe that both processes share, read to the end.
TEST_F(Lifecycle, RelaunchStartsTheClientAgainWithItsArgumentsOnceItHasEnded)
{
    // The file does not exist yet, so the first client takes the relaunch branch and creates it.
    // The second client gets the same arguments, finds the file and takes the shutdown branch.
    std::string marker = dir + "relaunched";
    std::vector<std::string> argvText = {OMBRIX_TESTHOST_EXE, "--watchdog", "60", config, rules};
    for (const char* c : {"mode", "full", "start-noncore", "idle", "relaunch-once"}) argvText.push_back(c);
    argvText.push_back(marker);
    for (const char* c : {"destroy-complete-when-done", "run"}) argvText.push_back(c);

    std::vector<std::string> env;
    auto settings = environment("");
    // Overrides the fixture's "1", because this test needs the restart to happen and not just to
    // be counted.
    settings["OMBRIX_RESTART_RECORD_ONLY"] = "0";
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!settings.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [key, value] : settings) env.push_back(key + "=" + value);
    // These arrays point into env and argvText, so neither vector may change before posix_spawn
    // has returned.
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // O_CLOEXEC closes both original descriptors in the child. Only the copy that dup2 puts on
    // descriptor 1 stays open there, and so standard output alone keeps the pipe alive.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ASSERT_EQ(rc, 0);
    std::string text;
    char buffer[4096];
    // read returns 0 only when no process holds the write end any more. The test has closed its
    // own copy, so the loop lasts until both clients have let go of standard output. An
    // interrupted read is repeated, and another error fails the test.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0);
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    // This waits for the first client only. The second one is judged by the lines it wrote into
    // the shared pipe.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;

    // Serves only as a holder for the text, so that the line helpers can be used; its exit code
    // keeps the default and is not looked at.
    ProcessResult both;
    both.out = text;
    auto lines = both.lines();
    EXPECT_THAT(ombrix_e2e::linesStartingWith(both, "testhost: started"),
                ElementsAre("testhost: started", "testhost: started"))
        << text;
    EXPECT_THAT(ombrix_e2e::linesStartingWith(both, "testhost: relaunch-once"),
                ElementsAre("testhost: relaunch-once relaunch 0x0", "testhost: relaunch-once shutdown 0x0"));
    EXPECT_THAT(ombrix_e2e::linesStartingWith(both, "testhost: run"), ElementsAre("testhost: run 0", "testhost: run 0"));
    // The second client came only after the first had let go of the library.
    EXPECT_LT(indexOf(lines, "testhost: done"), indexOf(lines, "testhost: relaunch-once shutdown 0x0"));
    EXPECT_EQ(journal.sequence("initPlugin").size(), 8u);  // A to D, and then A to D again
}

}  // namespace
