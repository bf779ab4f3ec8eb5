// The host object and the start-up exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "configwriter.h"
#include "impl/prt/hangdetector.h"
#include "ombrix-host/ombrix.h"
#include "impl/container/ombrixconfig.h"
#include "ombrix-host/iplugincontainer.h"
#include "obr/cobrapp.h"
#include "orvaneutils/commandlinehelper.h"
#include "ombrix/iombrix.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;

// Starts the host object through the start-up exports and checks what it reports, which plug-ins
// it loads, which references it holds and which threads it runs. Each host a test obtains goes
// back through unInitializeOmbrix, and several checks come after that call, because they ask what
// outlives the host. Plug-in activity is read from a journal in the test's scratch directory, and
// starts show up there only after the UI loop has been pumped. The thread test reads the process's
// own thread names, so it relies on the Linux proc file system.
ULONG refCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

class Host : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the loop outlives the journal. The directory has
    // to stand before the journal, which is built from it.
    UiLoopScope loop;
    std::string dir = scratchDir();
    Journal journal{dir};
};

TEST_F(Host, TestStartWithoutConfigurationReturnsNull)
{
    EXPECT_EQ(rmq_initializeAndStartOmbrix(0, nullptr, nullptr), nullptr);
}

TEST_F(Host, TestStartMakesItsOwnContainerAndStartsTheCorePlugins)
{
    auto config = std::make_shared<OmbrixConfig>();
    // The flag marks a core plug-in. Of the three listed here only the two marked true are loaded
    // by the start itself, hence the 2 below.
    config->loadPluginsFromConfig(orvaneutils::toWideString(
        writeConfig(dir, {{plugins::recorderA, true}, {plugins::recorderB, true}, {plugins::recorderC, false}})));
    Ombrix* host = rmq_initializeAndStartOmbrix(7, nullptr, config);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->container(), nullptr);
    EXPECT_EQ(host->nrPluginsLoaded(), 2u);  // the non-core one waits for its product mode
    // Core plug-ins are created and initialised before any start has run.
    EXPECT_EQ(journal.sequence("initPlugin").size(), 2u);
    // The starts are queued on the UI loop rather than run inside the export, so none may be seen
    // until the loop is pumped.
    EXPECT_TRUE(journal.sequence("startPlugin").empty());
    pumpUntilIdle();
    EXPECT_EQ(journal.sequence("startPlugin"),
              (std::vector<std::string>{"recorder_a:startPlugin", "recorder_b:startPlugin"}));
    // Not production: no watchdog thread.
    EXPECT_EQ(host->hangDetector()->watchdogThreadId(), 0u);
    unInitializeOmbrix(host);
}

TEST_F(Host, GetIOmbrixAddsOneReferenceAndTheRuntimeOutlivesTheHost)
{
    Ombrix* host = rmq_initializeAndStartOmbrix(0, nullptr, std::make_shared<OmbrixConfig>());
    ASSERT_NE(host, nullptr);
    IOmbrix* runtime = nullptr;
    {
        CComPtr<IOmbrix> first = host->getIOmbrix();
        // The count already includes the reference held by the first pointer, so a second pointer
        // to the same object must raise it by exactly one.
        ULONG before = refCount(first);
        CComPtr<IOmbrix> second = host->getIOmbrix();
        EXPECT_EQ(refCount(first), before + 1);
        // Detach hands the reference to the raw pointer without releasing it. Leaving the block
        // therefore gives back only the first pointer's reference, and the test must release this
        // one itself.
        runtime = second.Detach();
    }
    unInitializeOmbrix(host);
    EXPECT_EQ(refCount(runtime), 1u);  // only the plug-in's reference is left
    // The runtime still answers calls without its host. The first argument lands in the top byte
    // and the second in the low bits: 1 and 2 give 0x01000002.
    EXPECT_EQ(runtime->makeQualifiedId(1, 2), 0x01000002u);
    EXPECT_EQ(runtime->Release(), 0u);
}

TEST_F(Host, EveryInstIsANewObjectAndAlwaysInitialized)
{
    Ombrix* a = Ombrix::Inst(nullptr, nullptr);
    Ombrix* b = Ombrix::Inst(nullptr, nullptr);
    // Both objects are alive at this point, so different addresses do prove different objects.
    EXPECT_NE(a, b);
    EXPECT_NE(a->container(), b->container());
    EXPECT_TRUE(a->isInitialized());  // never initialised, true all the same
    unInitializeOmbrix(a);
    unInitializeOmbrix(b);
    // A null host is accepted and does nothing that the test could notice.
    unInitializeOmbrix(nullptr);
}

TEST_F(Host, MissingConfigurationStillGivesAHostAndRegistersResources)
{
    ::setenv("ORVANE_TEMP_DIR", (dir + "private").c_str(), 1);
    qel::LogCapture capture;
    // The session's call list is shared by the whole process and may hold entries from earlier
    // tests, so the checks below index from its present length.
    size_t callsBefore = Qz::CObrApp::GetCurrentSession()->resourceCalls().size();
    Ombrix* host = initializeAndStartOmbrix(orvaneutils::toWideString(dir + "missing.xml"),
                                            orvaneutils::toWideString(dir + "missing-rules.xml"), 0);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->nrPluginsLoaded(), 0u);
    EXPECT_TRUE(capture.contains("Ombrix-Config", 2, "Error while loading configuration file: "));
    unInitializeOmbrix(host);
    auto calls = Qz::CObrApp::GetCurrentSession()->resourceCalls();
    // One load and one unload are expected, in that order and for the same module. The list is
    // read after the host is gone because the unload belongs to its shutdown.
    ASSERT_EQ(calls.size(), callsBefore + 2);
    EXPECT_TRUE(calls[callsBefore].load);
    EXPECT_EQ(calls[callsBefore].document, L"OBRRES.XML");
    EXPECT_FALSE(calls[callsBefore + 1].load);
    EXPECT_EQ(calls[callsBefore].module, calls[callsBefore + 1].module);
}

// A client learns whether its files were read: the start-up export itself
// never fails.
TEST_F(Host, TheHostObjectTellsWhetherTheStartUpReadItsFiles)
{
    ::setenv("ORVANE_TEMP_DIR", (dir + "private").c_str(), 1);
    std::string config = writeConfig(dir, {PluginSpec(plugins::recorderA, true)});
    std::string rules = writeFile(dir + "uirules.xml", "<ui-rules/>\n");
    struct Case {
        std::string config, rules;
        bool configRead, rulesRead;
    };
    // Each file is reported by its own flag, so a missing rules file leaves the plug-in
    // configuration read, and the reverse. The torn file exists but its elements are never closed,
    // which counts as not read.
    const Case cases[] = {
        {config, rules, true, true},
        {dir + "missing.xml", rules, false, true},
        {config, dir + "missing-rules.xml", true, false},
        {writeFile(dir + "torn.xml", "<configuration><core-plugins>"), rules, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config + " / " + c.rules);
        Ombrix* host = initializeAndStartOmbrix(orvaneutils::toWidePath(c.config), orvaneutils::toWidePath(c.rules), 0);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->pluginConfigurationRead(), c.configRead);
        EXPECT_EQ(host->uiRulesRead(), c.rulesRead);
        // The configuration lists one core plug-in, so a read file gives 1 and an unread one 0,
        // whatever became of the rules.
        EXPECT_EQ(host->nrPluginsLoaded(), c.configRead ? 1u : 0u);
        unInitializeOmbrix(host);
    }
    // With a configuration object handed in there is no file to fail on, and both flags are true.
    Ombrix* supplied = rmq_initializeAndStartOmbrix(0, nullptr, std::make_shared<OmbrixConfig>());
    EXPECT_TRUE(supplied->pluginConfigurationRead());
    EXPECT_TRUE(supplied->uiRulesRead());
    unInitializeOmbrix(supplied);
}

// The names of this process's threads that the library started ("ombrix-...").
std::vector<std::string> libraryThreads()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // A thread can end between being listed and being opened here. The read then leaves the
        // name empty and the entry is skipped.
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // Linux keeps at most 15 characters of a thread name. "ombrix-listener" and
        // "ombrix-watchdog" are exactly that long, so a longer name would be cut and no longer
        // match.
        if (name.rfind("ombrix-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every thread a production start sets going (the hang watchdog, the
// problem-report set-up, the single-instance listener, the upload worker)
// has stopped serving when the host object's destructor returns.
TEST_F(Host, NoLibraryThreadServesOnceTheHostObjectIsGone)
{
    ::setenv("ORVANE_TEMP_DIR", (dir + "private").c_str(), 1);
    const char* argv[] = {"client"};
    ASSERT_EQ(orvaneutils::CommandLineHelper::forwardToRunningInstance(1, argv).kind(),
              orvaneutils::ForwardOutcome::NoRunningClient);
    // Unlike the export that takes a configuration object, this one starts the watchdog. The
    // missing files do not matter, as a host is returned all the same.
    Ombrix* host = initializeAndStartOmbrix(orvaneutils::toWideString(dir + "missing.xml"),
                                            orvaneutils::toWideString(dir + "missing-rules.xml"), 0);
    ASSERT_NE(host, nullptr);
    {
        // The block ends this reference before the host is destroyed, so the test itself does not
        // keep the runtime alive.
        CComPtr<IOmbrix> runtime = host->getIOmbrix();
        // Only the worker thread is waited for, not a successful upload, so nothing has to answer
        // at this address.
        runtime->setAnalyticsUrl(L"http://127.0.0.1:9/usage");  // starts the upload worker
    }
    // Each thread names itself once it runs.
    auto allRunning = [] {
        std::vector<std::string> running = libraryThreads();
        for (const char* name : {"ombrix-listener", "ombrix-upload", "ombrix-watchdog"})
            if (std::find(running.begin(), running.end(), name) == running.end()) return false;
        return true;
    };
    auto started = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!allRunning() && std::chrono::steady_clock::now() < started) std::this_thread::yield();
    // Without this check the test would pass emptily if the threads had never started. The wait
    // above ends either with all three names seen or after ten seconds.
    ASSERT_TRUE(allRunning()) << "not every library thread was running";

    unInitializeOmbrix(host);
    // The listener and the upload worker are joined; the watchdog and the
    // set-up have told the destructor that they are done and only leave
    // their thread functions: give them that moment, nothing more.
    std::vector<std::string> left = libraryThreads();
    // Joined threads get no grace period: they must be missing from the very first list taken
    // after the destructor.
    EXPECT_EQ(std::count(left.begin(), left.end(), "ombrix-listener"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "ombrix-upload"), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        left = libraryThreads();
    }
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
