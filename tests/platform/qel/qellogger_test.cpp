#include "qel/qellogger.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "orvaneutils/logger.h"
#include "testsupport.h"

extern char** environ;

namespace {

TEST(QelLogger, LevelsFromASpecApplyToOldAndNewLoggers)
{
    QELLoggerHandle config = QELLogger_getLogger("Ombrix-Config");
    QELLoggerHandle other = QELLogger_getLogger("Other");
    EXPECT_EQ(QELLogger_getLogger("Ombrix-Config"), config) << "one handle per name";
    EXPECT_EQ(QELLogger_getLogLevel(other), 4) << "the default without a setting";

    qel::setLogLevels("*=2,Ombrix-Config=5");
    EXPECT_EQ(QELLogger_getLogLevel(config), 5);
    EXPECT_EQ(QELLogger_getLogLevel(other), 2);
    EXPECT_EQ(QELLogger_getLogLevel(QELLogger_getLogger("Later")), 2);
    EXPECT_NE(QELLog_isDebugEnabled(config), 0);
    EXPECT_EQ(QELLog_isDebugEnabled(other), 0);

    // A new spec replaces the old one whole: Ombrix-Config falls back to the default.
    qel::setLogLevels("Other=6");
    EXPECT_EQ(QELLogger_getLogLevel(config), 4);
    EXPECT_EQ(QELLogger_getLogLevel(other), 6);

    qel::setLogLevel("*", 1);
    EXPECT_EQ(QELLogger_getLogLevel(config), 1);
    EXPECT_EQ(QELLogger_getLogLevel(other), 6);
    EXPECT_EQ(QELLogger_getLogLevel(nullptr), 0);
    EXPECT_EQ(QELLog_isDebugEnabled(nullptr), 0);
}

TEST(QelLogger, OnlyRecordsAtOrBelowTheLevelAreWritten)
{
    qel::setLogLevels("*=3");
    QELLoggerHandle logger = QELLogger_getLogger("Ombrix-plugincontainer");
    qel::LogCapture log;
    for (int level = 1; level <= 6; ++level)
        QELLog(logger, level, "/src/dir/container.cpp", 10 + level, "loadPlugins", ("level " + std::to_string(level)).c_str());
    QELLog(logger, 2, "/src/dir/container.cpp", 20, "loadPlugins", L"wide \u00E9\U0001F600");
    QELLog(std::string("Named-By-Caller"), 3, "plugin.cpp", 30, "logMessage", L"through the name");

    auto records = log.records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].message, "level 1");
    EXPECT_EQ(records[2].message, "level 3");
    EXPECT_EQ(records[2].logger, "Ombrix-plugincontainer");
    EXPECT_EQ(records[2].level, 3);
    EXPECT_EQ(records[2].file, "container.cpp");
    EXPECT_EQ(records[2].line, 13);
    EXPECT_EQ(records[2].function, "loadPlugins");
    EXPECT_EQ(records[3].message, "wide \xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(records[4].logger, "Named-By-Caller");
    EXPECT_FALSE(records[4].uiLog);

    EXPECT_EQ(log.count("Ombrix-plugincontainer", 0, "level"), 3u);
    EXPECT_EQ(log.count("", 2, ""), 2u);
    EXPECT_FALSE(log.contains("Ombrix-plugincontainer", 4, "level 4"));
}

TEST(QelLogger, CapturesNestAndClear)
{
    QELLoggerHandle logger = QELLogger_getLogger("Nesting");
    qel::LogCapture outer;
    QELLog(logger, 2, __FILE__, __LINE__, __func__, "before");
    {
        qel::LogCapture inner;
        QELLog(logger, 2, __FILE__, __LINE__, __func__, "during");
        EXPECT_FALSE(inner.anyContains("before"));
        EXPECT_TRUE(inner.anyContains("during"));
    }
    QELLog(logger, 2, __FILE__, __LINE__, __func__, "after");
    EXPECT_EQ(outer.records().size(), 3u);
    orvaneutils::Logger::OrvaneUILog("UI-Logger", 3, "ui.cpp", 5, "show", L"to the UI log");
    ASSERT_EQ(outer.records().size(), 4u);
    EXPECT_TRUE(outer.records().back().uiLog);
    outer.clear();
    EXPECT_TRUE(outer.records().empty());
}

// Runs this test again in a child process with the two settings, then reads
// the file the child wrote.
TEST(QelLogger, SettingsFromTheEnvironmentAndOneLinePerRecord)
{
    if (std::getenv("QEL_TEST_CHILD")) {
        QELLog(QELLogger_getLogger("Ombrix-Config"), 5, "/x/omconfig.cpp", 77, "readConfig", "debug shown");
        QELLog(QELLogger_getLogger("Ombrix"), 3, "/x/ombrix.cpp", 1, "f", "warning hidden");
        QELLog(QELLogger_getLogger("Ombrix"), 2, "/x/ombrix.cpp", 2, "g", "first line\nforged L2 record\r\nend");
        return;
    }
    std::string file = ombrix_test::scratchDir() + "log.txt";
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=QelLogger.SettingsFromTheEnvironmentAndOneLinePerRecord";
    std::vector<std::string> settings{"QEL_TEST_CHILD=1", "OMBRIX_LOG_LEVELS=*=2,Ombrix-Config=5",
                                      "OMBRIX_LOG_FILE=" + file};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("OMBRIX_LOG_", 0) != 0) envp.push_back(*e);
    for (auto& s : settings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    // time, thread, logger, level, file:line, function, message
    const std::regex format(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[\d+\] (\S+) L(\d) (\S+:\d+) (\S+): (.*)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, format)) << lines[0];
    EXPECT_EQ(m[1], "Ombrix-Config");
    EXPECT_EQ(m[2], "5");
    EXPECT_EQ(m[3], "omconfig.cpp:77");
    EXPECT_EQ(m[4], "readConfig");
    EXPECT_EQ(m[5], "debug shown");
    ASSERT_TRUE(std::regex_match(lines[1], m, format)) << lines[1];
    EXPECT_EQ(m[1], "Ombrix");
    EXPECT_EQ(m[5], "first line\\nforged L2 record\\r\\nend");
}

}  // namespace
