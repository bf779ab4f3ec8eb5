// The "-URI" activation: the container's parsing into a selection context and
// the default action it fires on real plug-ins, the delivery of the process's
// own command line, and the running client's socket for later launches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "configwriter.h"
#include "impl/runtime/iombriximpl.h"
#include "impl/container/ombrixconfig.h"
#include "impl/container/plugincontainer.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/stringutils.h"
#include "prttestsupport.h"
#include "qel/qellogger.h"
#include "qel/securestring.h"
#include "ryx/threadutils.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;
using orvaneutils::CommandLineHelper;

constexpr const char* kLogger = "Ombrix-plugincontainer";
// The logged-out test compares this text for equality, so the record has to end after the colon
// and the space: the uri itself must not follow it.
constexpr const char* kLoggedOut = "Protocol handler activation while logged out, no action will be taken: ";
constexpr const char* kInvalid = "Invalid protocol handler uri received, no action will be taken: ";

// Every test starts with both recorder plug-ins loaded but not logged in, because an activation
// before the login is a case of its own. A test that expects a default action calls login() first.
class ProtocolHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_private = prt_test::usePrivateFolder(dir);
        // The tests look for records of levels 2 and 4, so the level set here has to let both
        // through.
        qel::setLogLevels("*=5");
        auto* impl = new IOmbrixImpl(QELLogger_getLogger("Ombrix"), RYXCoreUtils::ThreadUtils::getCurrentThreadId(),
                                     container, std::make_shared<PluginEventDispatcher>(), nullptr);
        // The reference taken here is the one TearDown gives back with Release.
        ASSERT_EQ(impl->QueryInterface(IID_IOmbrix, reinterpret_cast<void**>(&runtime)), S_OK);
        auto config = std::make_shared<OmbrixConfig>();
        // The order in the configuration matters: the tests expect recorder_a to be asked before
        // recorder_b.
        config->loadPluginsFromConfig(orvaneutils::toWideString(
            writeConfig(dir, {{plugins::recorderA, true}, {plugins::recorderB, true}})));
        container->initializeAndLoadPlugins(runtime, config);
        pumpUntilIdle();
    }
    void TearDown() override
    {
        CommandLineHelper::stopListening();  // no listener thread may outlive the test
        container.reset();
        runtime->Release();
    }

    // The login as the runtime's event runs it: the listener registers in a
    // UI task of its own.
    void login()
    {
        container->loginPlugins();
        pumpUntilIdle();
    }
    // Calls the container directly, past the command line listener. The plug-ins have run when it
    // returns, so the tests read the journal without pumping the UI loop.
    void activate(const std::string& uri) { container->OnCommandLineReceived(qel::SecureString(uri), nullptr); }
    // "<plugin> <items>" for each default action that carried items.
    std::vector<std::string> items() const
    {
        // The journal is read from its start each time, so the result grows over a test. A test
        // that wants only the newest items removes the file first or skips the older entries.
        std::vector<std::string> out;
        for (const auto& e : journal.entries())
            if (e.event == "defaultActionItems") out.push_back(e.plugin + " " + e.args);
        return out;
    }
    // Both plug-ins are offered the same item as long as neither handles it, hence one description
    // and two expected lines.
    std::vector<std::string> both(const std::string& described) const
    {
        return {"recorder_a " + described, "recorder_b " + described};
    }

    // The order of these members counts: they are constructed from top to bottom and destroyed in
    // reverse, so the loop exists before the rest and outlives it, and dir is ready when the
    // journal is built from it.
    UiLoopScope loop;
    std::string dir = scratchDir();
    // Ends in a slash: the socket's file name is appended to it directly.
    std::string m_private;
    Journal journal{dir};
    std::shared_ptr<PluginContainer> container = std::make_shared<PluginContainer>();
    IOmbrix* runtime = nullptr;
};

TEST_F(ProtocolHandler, AnActivationWhileLoggedOutIsIgnored)
{
    qel::LogCapture capture;
    activate("tel:5550100");
    EXPECT_TRUE(journal.sequence("onDefaultAction").empty());
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].logger, kLogger);
    EXPECT_EQ(records[0].level, 2);
    EXPECT_EQ(records[0].message, kLoggedOut);
    EXPECT_EQ(records[0].function, "PluginContainer::OnCommandLineReceived");

    // The ignored activation is dropped, not kept for later: after the login the same uri gives
    // one call per plug-in, where a kept one would have made it two.
    login();
    activate("tel:5550100");
    EXPECT_EQ(journal.sequence("onDefaultAction"),
              (std::vector<std::string>{"recorder_a:onDefaultAction", "recorder_b:onDefaultAction"}));
}

TEST_F(ProtocolHandler, TheUriBecomesOneItemWithItsSchemeAndContent)
{
    login();
    struct Case {
        std::string uri, scheme, described;
    } cases[] = {
        {"tel:5550100", "tel", "URI=tel:5550100;URISchemeName=tel;secure:URISchemeContent=5550100"},
        // Every slash after the colon is skipped, one trailing slash dropped.
        {"sip:///123//", "sip", "URI=sip:///123//;URISchemeName=sip;secure:URISchemeContent=123/"},
        // The secure schemes compare case-sensitively.
        {"TEL:5550100", "TEL", "URI=TEL:5550100;URISchemeContent=5550100;URISchemeName=TEL"},
        {"myapp:open", "myapp", "URI=myapp:open;URISchemeContent=open;URISchemeName=myapp"},
        {"x:", "x", "URI=x:;URISchemeContent=;URISchemeName=x"},
        {"clicktocall:/", "clicktocall", "URI=clicktocall:/;URISchemeName=clicktocall;secure:URISchemeContent="},
        {"halvotelconf://room/77/", "halvotelconf",
         "URI=halvotelconf://room/77/;URISchemeName=halvotelconf;secure:URISchemeContent=room/77"},
        {"clicktocallwithedit:+49 30 5550", "clicktocallwithedit",
         "URI=clicktocallwithedit:+49 30 5550;URISchemeName=clicktocallwithedit;"
         "secure:URISchemeContent=+49 30 5550"},
        {"halvovdi:desk:5550", "halvovdi", "URI=halvovdi:desk:5550;URISchemeName=halvovdi;secure:URISchemeContent=desk:5550"},
        {"halvotel:Grüße", "halvotel", "URI=halvotel:Grüße;URISchemeName=halvotel;secure:URISchemeContent=Grüße"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        // Starts the journal afresh, so that items() returns this case's entries alone.
        std::remove(journal.path().c_str());
        qel::LogCapture capture;
        activate(c.uri);
        EXPECT_EQ(items(), both(c.described));
        EXPECT_TRUE(capture.contains(kLogger, 4, "Protocol Handler Activated."));
        EXPECT_TRUE(capture.contains(kLogger, 4, "Firing default action for protocol handler uri : " + c.scheme));
        // The raw text after the colon, with its slashes, not the trimmed content that the
        // plug-ins receive.
        std::string content = c.uri.substr(c.uri.find(':') + 1);
        for (const auto& r : capture.records()) {
            EXPECT_EQ(r.message.find(c.uri), std::string::npos) << r.message;
            // An empty content would be found in every message, and a lone "/" could stand in one
            // by chance, so contents of up to two characters are not searched for.
            if (content.size() > 2) {
                EXPECT_EQ(r.message.find(content), std::string::npos) << r.message;
            }
        }
    }
}

TEST_F(ProtocolHandler, AnInvalidUriFiresNothing)
{
    login();
    // Three ways to have no scheme: nothing at all, nothing before the colon, and no colon.
    for (const char* uri : {"", ":5550100", "no colon 5550100"}) {
        SCOPED_TRACE(uri);
        qel::LogCapture capture;
        activate(uri);
        EXPECT_EQ(capture.count(kLogger, 2, kInvalid), 1u);
        EXPECT_FALSE(capture.anyContains("5550100"));
    }
    EXPECT_TRUE(journal.sequence("onDefaultAction").empty());
}

TEST_F(ProtocolHandler, ThePluginThatHandlesItEndsTheSearch)
{
    login();
    // Without this switch both plug-ins are called, as the first test shows. With it recorder_a
    // reports the action as handled, and recorder_b must not be called at all.
    Journal::setSwitches("recorder_a.handleDefaultAction");
    activate("tel:5550100");
    EXPECT_EQ(journal.sequence("onDefaultAction"), (std::vector<std::string>{"recorder_a:onDefaultAction"}));
}

TEST_F(ProtocolHandler, TheProcessCommandLineIsDeliveredOnceAfterTheFirstLogin)
{
    const char* argv[] = {"client", "--config", "x.xml", "-URI", "tel:5550100"};
    CommandLineHelper::setProcessArguments(5, argv);
    // Gives a delivery the chance to happen too early. Without the pump the empty journal would
    // prove nothing.
    pumpUntilIdle();
    EXPECT_TRUE(journal.sequence("onDefaultAction").empty());

    login();
    EXPECT_EQ(items(), both("URI=tel:5550100;URISchemeName=tel;secure:URISchemeContent=5550100"));
    login();  // registers again, in place of the first registration
    // Still the two entries of the first login: registering again must not deliver the process's
    // command line a second time.
    EXPECT_EQ(items().size(), 2u);

    CommandLineHelper::deliver(L"-URI", qel::SecureString(std::string("tel:5550101")));
    pumpUntilIdle();
    auto all = items();
    // Two entries from the process's own uri and two from this one. It has to be an ASSERT, since
    // begin() + 2 below is invalid on a shorter list.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()),
              both("URI=tel:5550101;URISchemeName=tel;secure:URISchemeContent=5550101"));
    for (const auto& e : journal.entries()) {
        if (e.event == "onDefaultAction") {
            EXPECT_TRUE(e.onUiThread) << e.plugin;
        }
    }
}

// ---------------------------------------------------------------- the running client's socket

// A connection to the running client's socket in `folder`, or -1. A long
// folder path is reached through the folder's descriptor.
int connectTo(const std::string& folder)
{
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = folder + "orvane-instance.sock";
    // The terminating zero has to fit as well, so a path exactly as long as sun_path already takes
    // the detour. That path leads through dirFd, which therefore stays open until connect has
    // returned.
    if (path.size() >= sizeof address.sun_path) path = "/proc/self/fd/" + std::to_string(dirFd) + "/orvane-instance.sock";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        fd = -1;
    }
    ::close(dirFd);
    return fd;
}


// Sends the bytes and returns the answer: "Y" when the client took them, ""
// when it closed the connection without one.
std::string talkTo(const std::string& folder, const std::string& bytes)
{
    int fd = connectTo(folder);
    // Kept apart from the empty answer, so that a failed connection cannot pass for a refusal.
    if (fd < 0) return "no connection";
    // The client may refuse and close before it has read everything. MSG_NOSIGNAL turns the
    // SIGPIPE of that case into an error, which is ignored because the answer decides. The
    // shutdown after it marks the end of the message.
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    (void)sent;
    ::shutdown(fd, SHUT_WR);
    char answer[8];
    // Zero for a closed connection and -1 for a reset one both count as no answer.
    ssize_t n = ::recv(fd, answer, sizeof answer, 0);
    ::close(fd);
    return n > 0 ? std::string(answer, static_cast<size_t>(n)) : std::string();
}

TEST_F(ProtocolHandler, TheRunningClientTakesOnlyWellFormedMessagesOfBoundedSize)
{
    const char* argv[] = {"client"};
    ASSERT_FALSE(CommandLineHelper::forwardToRunningInstance(1, argv));  // nobody runs: this is the client now
    EXPECT_FALSE(CommandLineHelper::forwardToRunningInstance(1, argv));  // and stays it
    struct stat st{};
    ASSERT_EQ(::stat((m_private + "orvane-instance.sock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    login();

    // A message is "ORVA", the length of the rest, the number of arguments, then each argument's
    // length and bytes. The first row is refused for its announced length alone, as only 11 bytes
    // follow. The third announces 8 bytes, which hold a count of 5 and a length of 9 with nothing
    // behind it. The fourth is consistent, 300 empty arguments in 1204 bytes, so only the count
    // can be the reason.
    struct Refusal {
        std::string bytes, record;
    } refusals[] = {
        {"ORVA" + le32(1u << 20) + "tel:5550100",
         "Refused a later launch's message of 1048576 bytes: at most 65536 are taken."},
        {"GET / HTTP/1.1\r\n\r\n", "Refused a later launch's message: it is not one of ours or incomplete."},
        {"ORVA" + le32(8) + le32(5) + le32(9), "Refused a later launch's message: it is incomplete or malformed."},
        {"ORVA" + le32(300 * 4 + 4) + le32(300) + std::string(300 * 4, '\0'),
         "Refused a later launch's message: it is incomplete or malformed."},  // too many arguments
    };
    for (const auto& r : refusals) {
        qel::LogCapture capture;
        EXPECT_EQ(talkTo(m_private, r.bytes), "");
        // Nothing waits between the closed connection and this check, so the client has to write
        // the record before it closes.
        EXPECT_TRUE(capture.contains("orvaneutils-CommandLine", 2, r.record)) << r.record;
        EXPECT_FALSE(capture.anyContains("5550100"));
    }

    EXPECT_EQ(talkTo(m_private, instanceMessage({"--watchdog", "5", "-URI", "tel:5550142"})), "Y");
    // "Y" only says that the message was taken. The default action runs later on the UI loop, so
    // the test pumps until both plug-ins have written their items.
    ASSERT_TRUE(pumpUntil([&] { return items().size() == 2; }));
    EXPECT_EQ(items(), both("URI=tel:5550142;URISchemeName=tel;secure:URISchemeContent=5550142"));

    // Giving the place up removes the socket; the next launch becomes the client.
    CommandLineHelper::stopListening();
    EXPECT_NE(::stat((m_private + "orvane-instance.sock").c_str(), &st), 0);
    EXPECT_EQ(connectTo(m_private), -1);
    EXPECT_FALSE(CommandLineHelper::forwardToRunningInstance(1, argv));
    EXPECT_EQ(talkTo(m_private, instanceMessage({"-URI", "tel:5550143"})), "Y");
}

TEST_F(ProtocolHandler, TheRunningClientRefusesAnotherUser)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const char* argv[] = {"client"};
    ASSERT_FALSE(CommandLineHelper::forwardToRunningInstance(1, argv));
    login();
    // Opened for the test only: the folder normally keeps other users out.
    ASSERT_EQ(::chmod(m_private.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((m_private + "orvane-instance.sock").c_str(), 0777), 0);
    // Built before the fork, like the address, so that the child has nothing to allocate.
    std::string bytes = instanceMessage({"-URI", "tel:5550100"});
    int dirFd = ::open(m_private.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "orvane-instance.sock");  // relative to the folder, whatever its length
    qel::LogCapture capture;
    pid_t child = ::fork();
    // The child leaves through _exit, so neither the fixture's destructors nor the test runner's
    // exit code run twice. It gives up its group before its user, because setgid would fail once
    // it is no longer root.
    if (child == 0) {
        // System calls only: the parent has other threads.
        if (::fchdir(dirFd) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(4);
        // The running client may refuse and close before the message is out.
        if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) _exit(2);
        ::shutdown(fd, SHUT_WR);
        char answer = 0;
        // An answer means the message was taken and gives 1; a connection closed without one gives
        // 0.
        _exit(::recv(fd, &answer, 1, 0) > 0 ? 1 : 0);
    }
    ::close(dirFd);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(m_private.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    // 0: refused after the message was sent; 2: refused while it was being sent.
    EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2)
        << "the other user's message was taken (1), or the child could not connect (4): " << WEXITSTATUS(status);
    EXPECT_TRUE(capture.contains("orvaneutils-CommandLine", 2, "Refused a connection from a process of another user."));
    // Lets a message that was taken after all reach the plug-ins, so that the empty journal below
    // means something.
    pumpUntilIdle();
    EXPECT_TRUE(journal.sequence("onDefaultAction").empty());
}

}  // namespace
