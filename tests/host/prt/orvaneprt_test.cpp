// The problem-report launcher in this process: the settings file, manual
// reports with the real stand-in tool, the switches, and the installation of
// the handlers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "impl/prt/prt_launchplan.h"
#include "impl/prt/prt_settingsbounds.h"
#include "impl/prt/orvaneprtimpl.h"
#include "orvaneutils/keystate.h"
#include "orvaneutils/processutils.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "prttestsupport.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"
#include "testsupport.h"

namespace {

using prt_test::IniFile;
using prt_test::ToolRecord;
using prt_test::hex;

std::shared_ptr<OrvanePrtImpl> makePrt() { return std::make_shared<OrvanePrtImpl>(QELLogger_getLogger("Ombrix")); }

// The set-up as the host runs it: on a thread of its own.
void runSetUp(const std::shared_ptr<OrvanePrtImpl>& prt)
{
    auto handles = orvaneutils::ThreadHelper::executeOnNewThreadTr1([prt] { prt->DoInitliazePRT(); }, false);
    handles.thread.reset();  // joins
}

// Points the stand-in tool at this test's folders; the tool waits at the gate
// after recording, so that the test knows when the record is complete.
class ToolRecorder {
public:
    explicit ToolRecorder(const std::string& scratch)
        : m_records(scratch + "records"), m_gate(scratch + "gate")
    {
        std::filesystem::create_directories(m_records);
        ::mkfifo(m_gate.c_str(), 0600);
        ::setenv("PRT_STANDIN_RECORD_DIR", m_records.c_str(), 1);
        ::setenv("PRT_STANDIN_GATE", m_gate.c_str(), 1);
    }
    // Lets the launched tool finish; false when no tool reached the gate.
    bool release() { return prt_test::releaseGate(m_gate); }
    std::vector<ToolRecord> records() const { return prt_test::readToolRecords(m_records); }

private:
    std::string m_records;
    std::string m_gate;
};

class OrvanePrtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_scratch = ombrix_test::scratchDir();
        m_private = prt_test::usePrivateFolder(m_scratch);
        // No bootstrap file of the build tree may switch on test mode.
        ::setenv("OMBRIX_BOOTSTRAP_FILE", (m_scratch + "bootstrap.properties").c_str(), 1);
        qel::setLogLevel("Ombrix", 5);
    }
    std::string iniPath() const { return m_private + "OrvanePRT.ini"; }

    std::string m_scratch;
    std::string m_private;
};

TEST_F(OrvanePrtTest, ManualReportStartsTheWindowlessToolWithoutWaitingAndLeavesNoZombie)
{
    ToolRecorder tool(m_scratch);
    auto prt = makePrt();
    runSetUp(prt);
    qel::LogCapture capture;

    uint32_t reportingThread = 0;
    auto report = std::async(std::launch::async, [&] {
        reportingThread = RYXCoreUtils::ThreadUtils::getCurrentThreadId();
        prt->StartProblemReport(2, 4);
    });
    // The tool is still waiting at its gate: a report that waited for it
    // would not return now.
    bool returnedFirst = report.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ASSERT_TRUE(tool.release()) << "no tool was started";
    report.wait();
    EXPECT_TRUE(returnedFirst) << "the manual report waited for the tool";

    std::vector<ToolRecord> records = tool.records();
    ASSERT_EQ(1u, records.size());
    const ToolRecord& record = records[0];
    EXPECT_EQ((std::vector<std::string>{prt_test::programDir() + "HalvoOrvanePrtC.exe", "/flushed", "/eTriggerSrc:4",
                                        "/M", "/DARK"}),
              record.args);
    EXPECT_EQ(::getpid(), record.ppid);
    EXPECT_EQ("/dev/null", record.standardOutput);  // the windowless variant gets no terminal
    EXPECT_EQ("0", record.ini.value("Config", "ExceptionAddress"));
    EXPECT_EQ(hex(reportingThread), record.ini.value("Config", "ThreadId"));
    for (const char* reg : {"Eip", "Esp", "Ebp"}) {
        EXPECT_TRUE(record.ini.has("Config", reg)) << reg;
        EXPECT_EQ("", record.ini.value("Config", reg)) << reg;
    }
    EXPECT_TRUE(orvaneutils::ProcessUtils::waitUntilReaped(record.pid, std::chrono::seconds(10)))
        << "the tool was left a zombie";

    EXPECT_TRUE(capture.contains("Ombrix", 4, "Problem reporting is started,m_eTriggerSrc=4"));
    EXPECT_TRUE(capture.contains("Ombrix", 4, "Managed to launch HalvoOrvanePrt.exe."));
    EXPECT_FALSE(prt->isCrash());
}

TEST_F(OrvanePrtTest, ManualReportOfTheNormalToolKeepsTheTerminal)
{
    ToolRecorder tool(m_scratch);
    auto prt = makePrt();
    prt->StartProblemReport(0, 1);
    ASSERT_TRUE(tool.release());
    std::vector<ToolRecord> records = tool.records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ((std::vector<std::string>{prt_test::programDir() + "HalvoOrvanePrt.exe", "/flushed", "/eTriggerSrc:1",
                                        "/M"}),
              records[0].args);
    EXPECT_NE("/dev/null", records[0].standardOutput);
}

// The host holds the set-up back during its start-up: the file is made when
// the hold is released, when its limit has passed, or first thing when a
// manual report needs it.
TEST_F(OrvanePrtTest, AHeldSetUpMakesTheFileOnReleaseAtItsLimitOrForAReport)
{
    const std::string processId = hex(static_cast<uint32_t>(::getpid()));
    // As the host starts it: announced and held before its thread exists.
    auto heldSetUp = [](const std::shared_ptr<OrvanePrtImpl>& prt) {
        std::shared_ptr<void> announced = prt->announceSetUp();
        prt->holdSetUp();
        return std::async(std::launch::async, [prt, announced]() mutable {
            prt->DoInitliazePRT();
            announced.reset();
        });
    };
    {
        auto prt = makePrt();
        auto setUp = heldSetUp(prt);
        EXPECT_EQ(setUp.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        EXPECT_FALSE(std::filesystem::exists(iniPath())) << "made while held";
        prt->releaseSetUp();
        ASSERT_EQ(setUp.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(processId, prt_test::readIni(iniPath()).value("Config", "ProcessID"));
    }
    {
        std::filesystem::remove(iniPath());
        auto prt = makePrt();
        auto start = std::chrono::steady_clock::now();
        auto setUp = heldSetUp(prt);
        ASSERT_EQ(setUp.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the hold has no limit";
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        EXPECT_EQ(processId, prt_test::readIni(iniPath()).value("Config", "ProcessID"));
    }
    {
        std::filesystem::remove(iniPath());
        ToolRecorder tool(m_scratch);
        auto prt = makePrt();
        auto setUp = heldSetUp(prt);
        prt->StartProblemReport(0, 1);
        ASSERT_TRUE(tool.release()) << "no tool was started";
        std::vector<ToolRecord> records = tool.records();
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(processId, records[0].ini.value("Config", "ProcessID")) << "the tool found no file of this process";
        EXPECT_TRUE(records[0].ini.has("Config", "ThreadId"));
        EXPECT_EQ(setUp.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
}

TEST_F(OrvanePrtTest, SettingsGivenBeforeTheSetUpAreWrittenRightAfterProcessId)
{
    auto prt = makePrt();
    qel::LogCapture capture;
    prt->setPRTConfig(L"Config", L"LangID", L"1033");
    prt->setPRTConfig(L"Config", L"ProductMode", L"EntErprise");
    prt->setPRTConfig(L"AdditionalPrtPaths", L"Traces", L"/var/log/traces");
    prt->setPRTConfig(L"Config", L"LogServerURL", L"https://user:secret@logs.example.com/upload");
    prt->setPRTConfig(L"Config", L"LangID", L"1031");  // keeps its place, with the newer value
    EXPECT_FALSE(std::filesystem::exists(iniPath())) << "written while the path was unknown";

    runSetUp(prt);
    EXPECT_EQ(orvaneutils::toWideString(iniPath()), prt->iniPath());
    IniFile ini = prt_test::readIni(iniPath());
    ASSERT_TRUE(ini.exists);
    EXPECT_TRUE(ini.hasBom);
    EXPECT_EQ((std::vector<std::string>{"ProcessID", "LangID", "ProductMode", "LogServerURL"}), ini.keys("Config"));
    EXPECT_EQ(hex(static_cast<uint32_t>(::getpid())), ini.value("Config", "ProcessID"));
    EXPECT_EQ("1031", ini.value("Config", "LangID"));
    EXPECT_EQ("EntErprise", ini.value("Config", "ProductMode"));
    EXPECT_EQ("https://user:secret@logs.example.com/upload", ini.value("Config", "LogServerURL"));
    EXPECT_EQ("/var/log/traces", ini.value("AdditionalPrtPaths", "Traces"));
    struct stat st{};
    ASSERT_EQ(0, ::stat(iniPath().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // From now on each setting goes straight to the file.
    prt->setPRTConfig(L"Config", L"DeleteLogs", L"true");
    EXPECT_EQ("true", prt_test::readIni(iniPath()).value("Config", "DeleteLogs"));

    EXPECT_TRUE(capture.contains("Ombrix", 5, "Initializing PRT hook."));
    EXPECT_TRUE(capture.contains("Ombrix", 5, "PRT related files - Ini: " + iniPath()));
    EXPECT_TRUE(capture.contains("Ombrix", 5, "Creating the initial content of the .ini file."));
    EXPECT_TRUE(capture.contains("Ombrix", 5, "Setting Config:LangID to 0x1033"));
    EXPECT_TRUE(capture.contains("Ombrix", 5, "Setting Config:LogServerURL to 0xhttps://***@logs.example.com/upload"));
    EXPECT_FALSE(capture.anyContains("secret")) << "a URL's credentials reached the log";
}

TEST_F(OrvanePrtTest, DisablingDeletesTheFileAndAManualReportStillStartsTheTool)
{
    ToolRecorder tool(m_scratch);
    auto prt = makePrt();
    runSetUp(prt);
    ASSERT_TRUE(std::filesystem::exists(iniPath()));
    qel::LogCapture capture;

    prt->setEnablePRT(L"false");
    EXPECT_FALSE(prt->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
    EXPECT_TRUE(capture.contains("Ombrix", 5, "enablePRT: false"));
    prt->setPRTConfig(L"Config", L"LangID", L"1033");
    EXPECT_FALSE(std::filesystem::exists(iniPath()));

    prt->StartProblemReport(0, 3);
    ASSERT_TRUE(tool.release());
    std::vector<ToolRecord> records = tool.records();
    ASSERT_EQ(1u, records.size());
    EXPECT_FALSE(records[0].ini.exists) << "keys were written while reporting was disabled";
    EXPECT_EQ("/M", records[0].args.back());

    // Enabled again: the next write makes a fresh file, with its byte-order mark.
    prt->setEnablePRT(L"yes");
    prt->setPRTConfig(L"Config", L"LangID", L"1033");
    IniFile ini = prt_test::readIni(iniPath());
    EXPECT_TRUE(ini.hasBom);
    EXPECT_EQ((std::vector<std::string>{"LangID"}), ini.keys("Config"));
}

TEST_F(OrvanePrtTest, ShiftAddsTheDumpSwitchToAManualReportOnly)
{
    auto prt = makePrt();
    std::string tool = prt_test::programDir() + "HalvoOrvanePrt.exe";
    EXPECT_EQ((std::vector<std::string>{tool, "/flushed", "/eTriggerSrc:0", "/M"}), prt->toolCommandLine(0, true))
        << "test mode never reaches a manual report";
    orvaneutils::KeyState::setHook([](int key) { return key == VK_SHIFT; });
    EXPECT_EQ((std::vector<std::string>{tool, "/flushed", "/eTriggerSrc:0", "/M", "/qdlcOIExDump", "/DARK"}),
              prt->toolCommandLine(4, false));
    orvaneutils::KeyState::setHook(nullptr);
}

// The bounds that keep the file within what a crash can rewrite: a refused
// setting leaves the file as it was and names its key at level 2.
TEST_F(OrvanePrtTest, SettingsBeyondTheFileBoundsAreRefusedAndNamed)
{
    auto prt = makePrt();
    runSetUp(prt);
    qel::LogCapture capture;
    const std::wstring longest(prt::kMaxSettingValueLength, L'x');
    const std::wstring realPath = L"/" + std::wstring(PATH_MAX - 2, L'p');  // as long as a path can be

    struct Case {
        const char* name;
        std::wstring section, key, value;
        bool accepted;
        std::string refusal;  // in the level-2 record
    };
    const std::vector<Case> cases = {
        {"a value at the bound", L"Config", L"LogServerURL", longest, true, ""},
        {"a path as long as a path can be", L"AdditionalPrtPaths", L"Longest", realPath, true, ""},
        {"a value over the bound", L"Config", L"PRTCertificateName", longest + L"x", false,
         "The problem-report setting Config:PRTCertificateName was refused: its value is longer than 4096 characters."},
        {"a key over the bound", L"AdditionalPrtPaths", std::wstring(prt::kMaxSettingNameLength + 1, L'k'), L"/tmp",
         false, "The problem-report setting AdditionalPrtPaths:" + std::string(64, 'k') + "... was refused: its name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        std::string before = prt_test::readBytes(iniPath());
        prt->setPRTConfig(c.section, c.key, c.value);
        bool written = prt_test::readIni(iniPath()).has(orvaneutils::toString(c.section), orvaneutils::toString(c.key));
        EXPECT_EQ(c.accepted, written);
        if (!c.accepted) {
            EXPECT_EQ(before, prt_test::readBytes(iniPath()));
            EXPECT_TRUE(capture.contains("Ombrix", 2, c.refusal)) << c.refusal;
        }
    }

    // The extra paths are bounded in number; a key already there (in any
    // letter case) is no new key.
    for (size_t i = 1; i < prt::kMaxAdditionalPrtPaths; ++i)
        prt->setPRTConfig(L"AdditionalPrtPaths", L"Path" + std::to_wstring(i), L"/var/log/" + std::to_wstring(i));
    EXPECT_EQ(prt::kMaxAdditionalPrtPaths, prt_test::readIni(iniPath()).keys("AdditionalPrtPaths").size());
    capture.clear();
    prt->setPRTConfig(L"AdditionalPrtPaths", L"OneTooMany", L"/var/log/more");
    EXPECT_TRUE(capture.contains("Ombrix", 2,
                                 "The problem-report setting AdditionalPrtPaths:OneTooMany was refused: the settings "
                                 "file holds 32 additional paths already."));
    prt->setPRTConfig(L"additionalprtpaths", L"PATH1", L"/srv/again");
    IniFile ini = prt_test::readIni(iniPath());
    EXPECT_FALSE(ini.has("AdditionalPrtPaths", "OneTooMany"));
    EXPECT_EQ("/srv/again", ini.value("AdditionalPrtPaths", "Path1"));

    // So are the keys outside the fixed set; the fixed ones always pass.
    for (size_t i = 0; i < prt::kMaxOtherSettings; ++i) prt->setPRTConfig(L"Config", L"Extra" + std::to_wstring(i), L"1");
    capture.clear();
    prt->setPRTConfig(L"Other", L"Extra", L"1");
    EXPECT_TRUE(capture.contains("Ombrix", 2, "Other:Extra was refused: the settings file holds 8 further keys already."));
    prt->setPRTConfig(L"Config", L"DeleteLogs", L"true");
    EXPECT_EQ("true", prt_test::readIni(iniPath()).value("Config", "DeleteLogs"));
    EXPECT_LE(prt_test::readBytes(iniPath()).size(), prt::kMaxSettingsFileBytes);
}

// A FIFO planted at the settings path after the set-up: every setter refuses
// it at once, from any thread, and none waits for the others.
TEST_F(OrvanePrtTest, AFifoAtTheSettingsPathBlocksNoSetter)
{
    auto prt = makePrt();
    runSetUp(prt);
    ASSERT_EQ(0, ::unlink(iniPath().c_str()));
    ASSERT_EQ(0, ::mkfifo(iniPath().c_str(), 0600));
    qel::LogCapture capture;
    auto first = std::async(std::launch::async, [&] { prt->setPRTConfig(L"Config", L"LangID", L"1033"); });
    auto second = std::async(std::launch::async, [&] { prt->setPRTConfig(L"Config", L"ProductName", L"Orvane"); });
    bool done = first.wait_for(std::chrono::seconds(10)) == std::future_status::ready &&
                second.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!done) {
        // Lets the blocked opens complete, so that the test can end.
        for (int i = 0; i < 2; ++i) {
            int unblock = ::open(iniPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (unblock >= 0) ::close(unblock);
        }
    }
    first.wait();
    second.wait();
    ASSERT_TRUE(done) << "a setter blocked on the FIFO";
    EXPECT_EQ(2u, capture.count("orvaneutils-PrivateProfile", 2, "it is not a regular file"));
    struct stat st{};
    ASSERT_EQ(0, ::lstat(iniPath().c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

struct SwitchCase {
    const char* name;
    prt::ToolSwitchState state;
    std::vector<std::string> expected;
};

TEST(ToolSwitches, ComeInTheirFixedOrder)
{
    const std::vector<SwitchCase> cases = {
        {"manual", {.triggerSource = 1}, {"/flushed", "/eTriggerSrc:1", "/M"}},
        {"manual with Shift", {.triggerSource = 1, .shiftDown = true}, {"/flushed", "/eTriggerSrc:1", "/M", "/qdlcOIExDump"}},
        {"manual in test mode", {.triggerSource = 1, .testMode = true}, {"/flushed", "/eTriggerSrc:1", "/M"}},
        {"manual dark 2", {.triggerSource = 4, .mode = 2}, {"/flushed", "/eTriggerSrc:4", "/M", "/DARK"}},
        {"manual dark 4", {.mode = 4}, {"/flushed", "/eTriggerSrc:0", "/M", "/DARK"}},
        {"manual mode 3", {.mode = 3}, {"/flushed", "/eTriggerSrc:0", "/M"}},
        {"negative trigger", {.triggerSource = -3}, {"/flushed", "/eTriggerSrc:-3", "/M"}},
        {"crash at sign-out", {.triggerSource = 2, .crash = true, .signOut = true, .exit = true, .withinStartUp = true},
         {"/flushed", "/eTriggerSrc:2", "/C", "/SO"}},
        {"crash at shutdown", {.triggerSource = 2, .crash = true, .exit = true, .withinStartUp = true},
         {"/flushed", "/eTriggerSrc:2", "/C", "/E"}},
        {"crash at start-up", {.triggerSource = 2, .crash = true, .withinStartUp = true},
         {"/flushed", "/eTriggerSrc:2", "/C", "/SI"}},
        {"crash later", {.triggerSource = 2, .crash = true}, {"/flushed", "/eTriggerSrc:2", "/C"}},
        {"hang in test mode", {.triggerSource = 2, .crash = true, .uiHang = true, .exit = true, .testMode = true},
         {"/flushed", "/eTriggerSrc:2", "/C", "/H", "/E", "/AT"}},
        {"crash ignores Shift and mode 0", {.triggerSource = 2, .crash = true, .shiftDown = true},
         {"/flushed", "/eTriggerSrc:2", "/C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char trigger[32];
        const char* out[prt::kMaxToolArguments];
        size_t n = prt::composeToolSwitches(c.state, trigger, out);
        EXPECT_EQ(c.expected, std::vector<std::string>(out, out + n));
    }
    EXPECT_STREQ("HalvoOrvanePrtC.exe", prt::toolFileName(4));
    EXPECT_STREQ("HalvoOrvanePrt.exe", prt::toolFileName(2));
}

void markerSignalHandler(int) {}
void markerNewHandler() {}
void markerTerminate() { std::abort(); }

TEST_F(OrvanePrtTest, HandlersAreInstalledOnceAndPutBackWhenTheObjectGoes)
{
    struct sigaction marker{};
    marker.sa_handler = markerSignalHandler;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &marker, nullptr);
    std::set_new_handler(markerNewHandler);
    std::set_terminate(markerTerminate);
    {
        auto prt = makePrt();
        runSetUp(prt);
        EXPECT_TRUE(prt->isInstalled());
        EXPECT_EQ(prt, OrvanePrtImpl::installedInstance());
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
            struct sigaction now{};
            ::sigaction(sig, nullptr, &now);
            EXPECT_EQ(SA_SIGINFO | SA_ONSTACK, now.sa_flags & (SA_SIGINFO | SA_ONSTACK)) << sig;
            EXPECT_NE(reinterpret_cast<void*>(markerSignalHandler), reinterpret_cast<void*>(now.sa_sigaction)) << sig;
        }
        EXPECT_EQ(&OrvanePrtImpl::onNewExceptionHandler, std::get_new_handler());
        EXPECT_NE(&markerTerminate, std::get_terminate());

        // A second set-up neither starts the file afresh nor installs again.
        prt->setPRTConfig(L"Config", L"Marker", L"1");
        runSetUp(prt);
        EXPECT_EQ("1", prt_test::readIni(iniPath()).value("Config", "Marker"));

        OrvanePrtImpl::releaseInstalledInstance();
    }
    EXPECT_EQ(nullptr, OrvanePrtImpl::installedInstance());
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction now{};
        ::sigaction(sig, nullptr, &now);
        EXPECT_EQ(reinterpret_cast<void*>(markerSignalHandler), reinterpret_cast<void*>(now.sa_handler)) << sig;
    }
    EXPECT_EQ(&markerNewHandler, std::get_new_handler());
    EXPECT_EQ(&markerTerminate, std::get_terminate());
    std::set_terminate(nullptr);
}

TEST_F(OrvanePrtTest, DisabledBeforeTheSetUpInstallsNothing)
{
    struct sigaction before{};
    ::sigaction(SIGSEGV, nullptr, &before);
    auto prt = makePrt();
    prt->setEnablePRT(L"0");
    runSetUp(prt);
    EXPECT_FALSE(prt->isInstalled());
    EXPECT_EQ(nullptr, OrvanePrtImpl::installedInstance());
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
    struct sigaction now{};
    ::sigaction(SIGSEGV, nullptr, &now);
    EXPECT_EQ(reinterpret_cast<void*>(before.sa_handler), reinterpret_cast<void*>(now.sa_handler));
}

}  // namespace
