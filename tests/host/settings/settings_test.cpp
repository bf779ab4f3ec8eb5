// The runtime settings and problem-report options of IOmbrix: what the runtime
// keeps, the keys it writes into the real settings file, what it refuses, and
// the manual report that starts the (stand-in) problem-report tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "impl/runtime/iombriximpl.h"
#include "impl/prt/orvaneprtimpl.h"
#include "impl/container/plugincontainer.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "orvaneutils/threadhelper.h"
#include "prttestsupport.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"
#include "testsupport.h"

namespace {

using prt_test::IniFile;

// Fixture for the tests below; gtest builds a new one for each test. Members are destroyed in
// reverse order after TearDown has released the runtime, so the loop scope outlives the launcher,
// the dispatcher and the container. Nothing makes the settings file until a test calls runSetUp().
class RuntimeSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_private = prt_test::usePrivateFolder(m_scratch);
        // No bootstrap file of the build tree may switch on the tool's test mode.
        ::setenv("OMBRIX_BOOTSTRAP_FILE", (m_scratch + "bootstrap.properties").c_str(), 1);
        // Some tests look for level 5 records, such as "enablePRT: false", so every logger has to
        // let them through.
        qel::setLogLevels("*=5");
        runtime = makeRuntime(prt);
    }
    void TearDown() override
    {
        // The runtime goes first, while the container, dispatcher and launcher that it was built
        // with are still held by the fixture.
        if (runtime) runtime->Release();
        OrvanePrtImpl::releaseInstalledInstance();
    }

    // Builds a runtime on the fixture's container and dispatcher and hands out the pointer that
    // QueryInterface wrote. The caller owns that reference and must Release it. The launcher may
    // be null, which the last test uses.
    IOmbrix* makeRuntime(std::shared_ptr<OrvanePrt> launcher)
    {
        auto* impl = new IOmbrixImpl(QELLogger_getLogger("Ombrix"), RYXCoreUtils::ThreadUtils::getCurrentThreadId(),
                                     container, dispatcher, std::move(launcher));
        IOmbrix* made = nullptr;
        // An ASSERT cannot be used here, because it returns without a value and this method
        // returns a pointer. If the query fails, the test goes on with null and is marked as
        // failed.
        EXPECT_EQ(impl->QueryInterface(IID_IOmbrix, reinterpret_cast<void**>(&made)), S_OK);
        return made;
    }
    // The launcher's set-up, as the host runs it: on a thread of its own. It
    // makes the settings file.
    void runSetUp()
    {
        // The thread has to be joined before the check below, or the file might not be there yet.
        // A failing ASSERT leaves only this helper, not the test that called it.
        auto handles = orvaneutils::ThreadHelper::executeOnNewThreadTr1([this] { prt->DoInitliazePRT(); }, false);
        handles.thread.reset();  // joins
        ASSERT_TRUE(std::filesystem::exists(iniPath()));
    }
    std::string iniPath() const { return m_private + "OrvanePRT.ini"; }
    // Reads the file anew on each call. The result is a snapshot, so a test takes it after the
    // last setter whose effect it wants to see.
    IniFile ini() const { return prt_test::readIni(iniPath()); }

    std::string m_scratch = ombrix_test::scratchDir();
    std::string m_private;
    ombrix_test::UiLoopScope loop;
    std::shared_ptr<PluginContainer> container = std::make_shared<PluginContainer>();
    std::shared_ptr<PluginEventDispatcher> dispatcher = std::make_shared<PluginEventDispatcher>();
    std::shared_ptr<OrvanePrtImpl> prt = std::make_shared<OrvanePrtImpl>(QELLogger_getLogger("Ombrix"));
    // An owned reference held as a raw pointer; TearDown releases it.
    IOmbrix* runtime = nullptr;
};

// One row of the settings table: the setter to call and the place and text it must produce. The
// expected value is a narrow string although the setters take wide text, so a row also checks the
// conversion. `what` only labels a failure.
struct KeyCase {
    const char* what;
    std::function<void(IOmbrix*)> set;
    std::string section, key, value;
};

// Calls every setter of the table on one runtime and reads the file once at the end, so a later
// write that damaged an earlier key would show up too.
TEST_F(RuntimeSettings, EachSettingLandsAsItsKeyInTheSettingsFile)
{
    runSetUp();
    const std::vector<KeyCase> cases = {
        {"setLanguage", [](IOmbrix* r) { r->setLanguage(1033); }, "Config", "LangID", "1033"},
        {"setProductMode", [](IOmbrix* r) { r->setProductMode(L"Mode1"); }, "Config", "ProductMode", "Mode1"},
        {"setProductName", [](IOmbrix* r) { r->setProductName(L"Orvane Phone"); }, "Config", "ProductName",
         "Orvane Phone"},
        {"setLogDirectory", [](IOmbrix* r) { r->setLogDirectory(L"/var/log/orvane"); }, "Config",
         "OrvaneLogDirectory", "/var/log/orvane"},
        {"setDeleteLogs", [](IOmbrix* r) { r->setDeleteLogs(L"true"); }, "Config", "DeleteLogs", "true"},
        {"setEnablePRTEncryption", [](IOmbrix* r) { r->setEnablePRTEncryption(L"1"); }, "Config",
         "EnablePRTEncryption", "1"},
        {"setPRTCertificateName", [](IOmbrix* r) { r->setPRTCertificateName(L"Orvane CA"); }, "Config",
         "PRTCertificateName", "Orvane CA"},
        {"setLogServerURL", [](IOmbrix* r) { r->setLogServerURL(L"https://logs.example.com/u"); }, "Config",
         "LogServerURL", "https://logs.example.com/u"},
        {"setRemotePRTServer", [](IOmbrix* r) { r->setRemotePRTServer(L"prt.example.com"); }, "Config",
         "RemotePRTServer", "prt.example.com"},
        {"setProblemReportToolOnPrem", [](IOmbrix* r) { r->setProblemReportToolOnPrem(L"false"); }, "Config",
         "ProblemReportToolOnPrem", "false"},
        {"setAutoUploadPRT", [](IOmbrix* r) { r->setAutoUploadPRT(L"yes"); }, "Config", "AutoUploadPRT", "yes"},
        {"setDisableCreateDumpFile", [](IOmbrix* r) { r->setDisableCreateDumpFile(L"0"); }, "Config",
         "DisableCreateDumpFile", "0"},
        {"setEnableForensicsContactData", [](IOmbrix* r) { r->setEnableForensicsContactData(L"Grüße"); }, "Config",
         "EnableForensicsContactData", "Grüße"},
        {"addAdditionalPrtPath", [](IOmbrix* r) { r->addAdditionalPrtPath(L"/tmp/extra logs", L"Extra"); },
         "AdditionalPrtPaths", "Extra", "/tmp/extra logs"},
    };
    // The key list is compared in order. ProcessID comes first because it is already in the file
    // after the set-up, and each setter then appends its key, so the expected list grows in the
    // order of the table.
    std::vector<std::string> configKeys{"ProcessID"};
    for (const auto& c : cases) {
        c.set(runtime);
        // The additional path has a section of its own. There the label, the second argument,
        // becomes the key and the path becomes the value: "Extra" = "/tmp/extra logs".
        if (c.section == "Config") configKeys.push_back(c.key);
    }
    // The settings the runtime only keeps write nothing.
    runtime->setBoolValue(true);
    runtime->setStringValue(L"free text");
    // S_OK shows that the pair was accepted, so its absence from the file cannot come from a
    // refusal.
    ASSERT_EQ(runtime->setNamedPair(1, L"pair", 2), S_OK);

    IniFile file = ini();
    EXPECT_TRUE(file.hasBom);
    for (const auto& c : cases) EXPECT_EQ(file.value(c.section, c.key), c.value) << c.what;
    // Comparing the whole list, not just looking up the expected keys, is what catches a stray key
    // left by the three calls above.
    EXPECT_EQ(file.keys("Config"), configKeys);
    EXPECT_EQ(file.keys("AdditionalPrtPaths"), (std::vector<std::string>{"Extra"}));
}

// Runs without runSetUp(), so the values have to come from the runtime itself and not from a
// settings file.
TEST_F(RuntimeSettings, GettersReturnWhatWasSet)
{
    EXPECT_FALSE(runtime->getBoolValue());
    EXPECT_STREQ(runtime->getProductName(), L"");
    EXPECT_STREQ(runtime->getStringValue(), L"");
    runtime->setBoolValue(true);
    runtime->setProductName(L"Orvane Phone");
    runtime->setStringValue(L"free text");
    runtime->setLogDirectory(L"/var/log/orvane");
    EXPECT_TRUE(runtime->getBoolValue());
    EXPECT_STREQ(runtime->getProductName(), L"Orvane Phone");
    EXPECT_STREQ(runtime->getStringValue(), L"free text");

    std::pair<uint32_t, uint32_t> pair{0, 0};
    EXPECT_EQ(runtime->getNamedPair(L"Window", &pair), E_FAIL);
    // The name stands between the two numbers: 5 becomes the pair's first member and 7 its second.
    EXPECT_EQ(runtime->setNamedPair(5, L"Window", 7), S_OK);
    EXPECT_EQ(runtime->getNamedPair(L"Window", &pair), S_OK);
    EXPECT_EQ(pair, std::make_pair(5u, 7u));
    EXPECT_EQ(runtime->setNamedPair(8, L"Window", 9), S_OK);  // replaces both numbers
    EXPECT_EQ(runtime->getNamedPair(L"Window", &pair), S_OK);
    EXPECT_EQ(pair, std::make_pair(8u, 9u));

    // The stored pair is now (8, 9). Starting from (1, 1) makes it visible if one of the failing
    // calls below wrote to its output anyway.
    pair = {1, 1};
    EXPECT_EQ(runtime->getNamedPair(L"window", &pair), E_FAIL);  // names compare exactly
    EXPECT_EQ(runtime->getNamedPair(nullptr, &pair), E_FAIL);
    EXPECT_EQ(runtime->getNamedPair(L"Window", nullptr), E_FAIL);
    EXPECT_EQ(runtime->setNamedPair(1, nullptr, 2), E_FAIL);
    EXPECT_EQ(pair, std::make_pair(1u, 1u));
}

TEST_F(RuntimeSettings, ATextWithALineBreakReachesNoKeyButIsStillKept)
{
    runSetUp();
    qel::LogCapture capture;
    // Written as it stands, this text would end the LogServerURL line and start a second line that
    // reads as the key DeleteLogs. The checks below therefore look for both keys.
    runtime->setLogServerURL(L"https://logs.example.com/u\r\nDeleteLogs=true");
    runtime->setProductName(L"two\nlines");
    EXPECT_STREQ(runtime->getProductName(), L"two\nlines");
    IniFile file = ini();
    EXPECT_FALSE(file.has("Config", "LogServerURL"));
    EXPECT_FALSE(file.has("Config", "DeleteLogs"));
    EXPECT_FALSE(file.has("Config", "ProductName"));
    // One record for each of the two refused texts; the CR LF pair in the first does not count
    // twice.
    EXPECT_EQ(capture.count("orvaneutils-PrivateProfile", 2, ""), 2u);
}

TEST_F(RuntimeSettings, ANullTextIsIgnoredWithALevel2Record)
{
    runSetUp();
    // Real values go in first, so that a null that cleared or replaced them would be noticed. This
    // call also puts ProductName into the file, which the key list at the end expects.
    runtime->setProductName(L"kept");
    runtime->setStringValue(L"kept");
    qel::LogCapture capture;
    // addAdditionalPrtPath has two rows because either of its two texts may be the missing one.
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"setProductName", [&] { runtime->setProductName(nullptr); }},
        {"setStringValue", [&] { runtime->setStringValue(nullptr); }},
        {"setLogDirectory", [&] { runtime->setLogDirectory(nullptr); }},
        {"setDeleteLogs", [&] { runtime->setDeleteLogs(nullptr); }},
        {"setEnablePRT", [&] { runtime->setEnablePRT(nullptr); }},
        {"setEnablePRTEncryption", [&] { runtime->setEnablePRTEncryption(nullptr); }},
        {"setPRTCertificateName", [&] { runtime->setPRTCertificateName(nullptr); }},
        {"setLogServerURL", [&] { runtime->setLogServerURL(nullptr); }},
        {"setRemotePRTServer", [&] { runtime->setRemotePRTServer(nullptr); }},
        {"setProblemReportToolOnPrem", [&] { runtime->setProblemReportToolOnPrem(nullptr); }},
        {"setAutoUploadPRT", [&] { runtime->setAutoUploadPRT(nullptr); }},
        {"setDisableCreateDumpFile", [&] { runtime->setDisableCreateDumpFile(nullptr); }},
        {"setEnableForensicsContactData", [&] { runtime->setEnableForensicsContactData(nullptr); }},
        {"addAdditionalPrtPath", [&] { runtime->addAdditionalPrtPath(nullptr, L"Extra"); }},
        {"addAdditionalPrtPath", [&] { runtime->addAdditionalPrtPath(L"/tmp", nullptr); }},
    };
    for (const auto& [name, set] : setters) {
        // Without clearing, a record from the previous row could satisfy the check; the two
        // addAdditionalPrtPath rows expect the very same message.
        capture.clear();
        set();
        EXPECT_TRUE(capture.contains("Ombrix", 2, std::string(name) + " was given no text; nothing is stored or written"))
            << name;
    }
    EXPECT_STREQ(runtime->getProductName(), L"kept");
    EXPECT_STREQ(runtime->getStringValue(), L"kept");
    // A missing text did not switch reporting off, so the file is still there.
    EXPECT_TRUE(prt->isEnabled());
    IniFile file = ini();
    ASSERT_TRUE(file.exists);
    // ProductName stems from the first call of the test. setStringValue("kept") adds no key, since
    // that value is only kept by the runtime.
    EXPECT_EQ(file.keys("Config"), (std::vector<std::string>{"ProcessID", "ProductName"}));
    EXPECT_TRUE(file.keys("AdditionalPrtPaths").empty());
}

TEST_F(RuntimeSettings, SwitchingReportingOffDeletesTheFileAndLaterSettingsAreOnlyKept)
{
    runSetUp();
    qel::LogCapture capture;
    runtime->setEnablePRT(L"false");
    EXPECT_FALSE(prt->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
    EXPECT_TRUE(capture.contains("Ombrix", 5, "enablePRT: false"));

    // Both setters would write a key if reporting were on. Here they must neither fail nor create
    // the file again.
    runtime->setProductName(L"after");
    runtime->setLogDirectory(L"/var/log/after");
    EXPECT_STREQ(runtime->getProductName(), L"after");
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
    runtime->setEnablePRT(L"true");  // does not bring the file back
    EXPECT_TRUE(prt->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
}

TEST_F(RuntimeSettings, AProblemReportStartsTheToolWithoutWaiting)
{
    std::string records = m_scratch + "records", gate = m_scratch + "gate";
    std::filesystem::create_directories(records);
    // The gate is a named pipe and has to exist before the tool is started.
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    ::setenv("PRT_STANDIN_RECORD_DIR", records.c_str(), 1);
    ::setenv("PRT_STANDIN_GATE", gate.c_str(), 1);
    runSetUp();
    qel::LogCapture capture;

    // The tool waits at its gate until released: a report that waited for it
    // would not return.
    auto report = std::async(std::launch::async, [&] { return runtime->reportProblem(2, 4); });
    // Must be sampled before the gate opens. If the report did wait for the tool, this gives up
    // after 10 seconds with false, and the release below lets the call finish, so the test fails
    // instead of hanging.
    bool returnedFirst = report.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ASSERT_TRUE(prt_test::releaseGate(gate)) << "no tool was started";
    EXPECT_EQ(report.get(), S_OK);
    EXPECT_TRUE(returnedFirst);

    std::vector<prt_test::ToolRecord> started = prt_test::readToolRecords(records);
    ASSERT_EQ(started.size(), 1u);
    // The second argument of reportProblem, 4, reaches the tool as "/eTriggerSrc:4". The
    // comparison covers the whole command line, including its order.
    EXPECT_EQ(started[0].args, (std::vector<std::string>{prt_test::programDir() + "HalvoOrvanePrtC.exe", "/flushed",
                                                         "/eTriggerSrc:4", "/M", "/DARK"}));
    // The tool is a direct child of this process, with no shell or helper in between.
    EXPECT_EQ(started[0].ppid, ::getpid());
    EXPECT_EQ(prt->triggerSource(), 4);
    EXPECT_FALSE(prt->isCrash());
    auto records4 = capture.records();
    bool logged = false;
    // The message alone is not enough: the record must also name the launcher's own function as
    // its origin.
    for (const auto& r : records4)
        if (r.level == 4 && r.message == "Problem reporting is started,m_eTriggerSrc=4")
            logged = r.function == "OrvanePrtImpl::StartProblemReport";
    EXPECT_TRUE(logged);
}

TEST_F(RuntimeSettings, WithoutALauncherAReportFailsAndSettingsAreOnlyKept)
{
    // A second runtime beside the fixture's. TearDown knows only the other one, so this one is
    // released at the end of the test.
    IOmbrix* bare = makeRuntime(nullptr);
    qel::LogCapture capture;
    EXPECT_EQ(bare->reportProblem(0, 1), E_FAIL);
    EXPECT_TRUE(capture.contains("Ombrix", 2, "There is no problem-report launcher; no report is started"));
    bare->setProductName(L"kept");
    // With no launcher there is nothing to switch off and no file to write, so these two calls
    // only have to return without touching the null pointer.
    bare->setEnablePRT(L"false");
    bare->setDeleteLogs(L"true");
    EXPECT_STREQ(bare->getProductName(), L"kept");
    bare->Release();
}

}  // namespace
