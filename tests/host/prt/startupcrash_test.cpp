// Crashes from the first plug-in on: a client (prt-crashhost) starts the
// library through the production export and a core plug-in crashes in
// initPlugin or startPlugin. Every run must reach the problem-report tool with
// a complete settings file, however early the crash comes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "prttestsupport.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using prt_test::ToolRecord;
using prt_test::hex;
using prt_test::isHex;

// The crash plug-in as the client's only core plug-in.
struct CrashConfig {
    std::string config;
    std::string rules;
};

CrashConfig writeCrashConfig(const std::string& scratch)
{
    ombrix_test::writeFile(scratch + "crash.xml",
                           std::string("<manifest><name>CrashCore</name>"
                                       "<classid>{3C9E5A71-0B2D-4F68-8E14-7A6D2C9B5F03}</classid><dll>") +
                               OMBRIX_PLUGIN_CRASHCORE + "</dll></manifest>");
    CrashConfig files;
    files.config = ombrix_test::writeFile(
        scratch + "plugins.xml",
        "<ombrix-configuration><core-plugins><plugin><path>crash.xml</path></plugin></core-plugins>"
        "</ombrix-configuration>");
    files.rules = ombrix_test::writeFile(scratch + "uirules.xml", "<ui-rules/>");
    return files;
}

struct HostRun {
    prt_test::ChildResult child;
    std::vector<ToolRecord> records;
    std::string log;
};

// One run of the crash host in a folder of its own (private folder, tool
// records, log), so that runs may go on side by side.
HostRun runHost(const std::string& folder, const CrashConfig& files, const std::string& scenario,
                const std::vector<std::string>& environment)
{
    std::string privateFolder = folder + "private/";
    std::string records = folder + "records";
    std::filesystem::create_directories(privateFolder);
    std::filesystem::permissions(privateFolder, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(records);
    std::string log = folder + "host.log";
    std::string bootstrap = ombrix_test::writeFile(folder + "bootstrap.properties", "");
    std::vector<std::string> env = {"ORVANE_TEMP_DIR=" + privateFolder, "PRT_STANDIN_RECORD_DIR=" + records,
                                    "PRT_STANDIN_GATE=", "OMBRIX_LOG_FILE=" + log,
                                    "OMBRIX_BOOTSTRAP_FILE=" + bootstrap, prt_test::kCrashAsanOptions};
    env.insert(env.end(), environment.begin(), environment.end());
    HostRun run;
    run.child = prt_test::runChild({prt_test::programDir() + "prt-crashhost", scenario, files.config, files.rules}, env,
                                   std::chrono::seconds(60));
    run.records = prt_test::readToolRecords(records);
    run.log = prt_test::readBytes(log);
    return run;
}

// What a run must show: the crash ended the client, after exactly one tool
// had run to its end with the crash switches and a settings file that holds
// this process's id and the fault's values.
std::string faultOf(const HostRun& run, const std::vector<std::string>& switches, bool onUiThread)
{
    std::ostringstream fault;
    if (!run.child.finished) fault << "the client hung; ";
    else if (!WIFSIGNALED(run.child.status) || WTERMSIG(run.child.status) != SIGSEGV)
        fault << "the client ended with status " << run.child.status << "; ";
    if (run.records.size() != 1) {
        fault << run.records.size() << " tools started";
        return fault.str();
    }
    const ToolRecord& tool = run.records[0];
    std::vector<std::string> expected = {prt_test::programDir() + "HalvoOrvanePrt.exe", "/flushed", "/eTriggerSrc:2"};
    expected.insert(expected.end(), switches.begin(), switches.end());
    if (tool.args != expected) fault << "switches differ; ";
    const prt_test::IniFile& ini = tool.ini;
    if (!ini.exists || !ini.hasBom) fault << "no settings file with its byte-order mark; ";
    if (ini.value("Config", "ProcessID") != hex(static_cast<uint32_t>(run.child.pid))) fault << "ProcessID; ";
    std::string thread = ini.value("Config", "ThreadId");
    if (!isHex(thread) || (onUiThread && thread != hex(static_cast<uint32_t>(run.child.pid))))
        fault << "ThreadId " << thread << "; ";
    for (const char* key : {"ExceptionAddress", "Eip", "Esp", "Ebp"}) {
        std::string value = ini.value("Config", key);
        if (!isHex(value) || (std::string(key) != "Ebp" && value == "0")) fault << key << "=" << value << "; ";
    }
    return fault.str();
}

int repetitions()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return 10;
#else
    return 100;
#endif
#else
    return 100;
#endif
}

struct StartUpCase {
    const char* name;
    const char* crashAt;
};

void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.name; }

class CrashAtStartUp : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(CrashAtStartUp, ReachesTheToolInEveryRun)
{
    const std::string scratch = ombrix_test::scratchDir();
    const CrashConfig files = writeCrashConfig(scratch);
    const int runs = repetitions();
    std::atomic<int> next{0};
    std::mutex mutex;
    std::vector<std::string> faults;  // "run <n>: <what was wrong>"
    std::string firstLog;
    auto worker = [&] {
        for (int n = next++; n < runs; n = next++) {
            HostRun run = runHost(scratch + "run" + std::to_string(n) + "/", files, "start",
                                  {std::string("OMBRIX_TEST_CRASH_AT=") + GetParam().crashAt});
            std::string fault = faultOf(run, {"/C", "/SI"}, true);
            if (fault.empty()) continue;
            std::lock_guard<std::mutex> lock(mutex);
            faults.push_back("run " + std::to_string(n) + ": " + fault);
            if (firstLog.empty()) firstLog = run.log;
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) workers.emplace_back(worker);
    for (auto& w : workers) w.join();

    std::string all;
    for (const auto& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << runs - static_cast<int>(faults.size()) << " of " << runs
                                << " runs reached the tool with a complete settings file\n"
                                << all << "log of the first faulty run:\n"
                                << firstLog;
}

INSTANTIATE_TEST_SUITE_P(CorePlugin, CrashAtStartUp,
                         ::testing::Values(StartUpCase{"InInitPlugin", "init"}, StartUpCase{"InStartPlugin", "start"}),
                         [](const ::testing::TestParamInfo<StartUpCase>& info) { return std::string(info.param.name); });

// Each host object's crash path is its own. The first host object was
// shutting down silently; the second, signing out, crashes: its report must
// not be suppressed, and carries its sign-out.
TEST(CrashUnderASecondHostObject, ReportsTheSecondHostObjectsFlags)
{
    const std::string scratch = ombrix_test::scratchDir();
    CrashConfig files;
    files.config = ombrix_test::writeFile(scratch + "plugins.xml", "<ombrix-configuration/>");
    files.rules = ombrix_test::writeFile(scratch + "uirules.xml", "<ui-rules/>");
    HostRun run = runHost(scratch, files, "two-hosts", {});
    EXPECT_EQ("", faultOf(run, {"/C", "/SO"}, false)) << run.log;
}

}  // namespace
