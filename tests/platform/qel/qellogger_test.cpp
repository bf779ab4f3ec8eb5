/*
 * Checks the logger from two sides: within this process, where levels are set by calls and a
 * LogCapture collects the records, and in child processes, where levels and the log file come from
 * environment variables. The children run this same program with a filter that picks one test and
 * a marker variable that selects the child's part. The parent waits for the child to end and then
 * reads the files it wrote. Levels set by a call belong to the process and outlast a test, so
 * tests that depend on a level set it first.
 */
#include "qel/qellogger.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "orvaneutils/logger.h"
#include "testsupport.h"

// POSIX leaves this declaration to the program.
extern char** environ;

namespace {

// A logger takes the level of the entry with its name, else that of "*", else 4. This is worked
// out for handles made before the spec as well as for later ones, so the order of getLogger and
// setLogLevels does not matter.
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
    // Debug records have level 5, so they are enabled for the logger at 5 and not for the one at
    // 2.
    EXPECT_NE(QELLog_isDebugEnabled(config), 0);
    EXPECT_EQ(QELLog_isDebugEnabled(other), 0);

    // A new spec replaces the old one whole: Ombrix-Config falls back to the default.
    qel::setLogLevels("Other=6");
    // The new spec has neither "*" nor this name, so the level is the built-in 4, not the earlier
    // 5 or 2.
    EXPECT_EQ(QELLogger_getLogLevel(config), 4);
    EXPECT_EQ(QELLogger_getLogLevel(other), 6);

    // Unlike a whole spec, this sets one entry and keeps the rest: the logger without an entry
    // follows "*" to 1, while Other keeps its own 6.
    qel::setLogLevel("*", 1);
    EXPECT_EQ(QELLogger_getLogLevel(config), 1);
    EXPECT_EQ(QELLogger_getLogLevel(other), 6);
    // A null handle counts as a logger that is off, so callers may ask without checking it first.
    EXPECT_EQ(QELLogger_getLogLevel(nullptr), 0);
    EXPECT_EQ(QELLog_isDebugEnabled(nullptr), 0);
}

TEST(QelLogger, OnlyRecordsAtOrBelowTheLevelAreWritten)
{
    qel::setLogLevels("*=3");
    QELLoggerHandle logger = QELLogger_getLogger("Ombrix-plugincontainer");
    qel::LogCapture log;
    // With the limit at 3, the levels 1 to 3 pass and 4 to 6 are dropped. With the two records
    // after the loop that makes the five expected below.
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
    // Wide text is recorded as UTF-8: é becomes two bytes and U+1F600 becomes four.
    EXPECT_EQ(records[3].message, "wide \xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(records[4].logger, "Named-By-Caller");
    EXPECT_FALSE(records[4].uiLog);

    // Level 0 matches records of any level, which gives three for this logger; its wide message
    // does not contain "level".
    EXPECT_EQ(log.count("Ombrix-plugincontainer", 0, "level"), 3u);
    EXPECT_EQ(log.count("", 2, ""), 2u);
    EXPECT_FALSE(log.contains("Ombrix-plugincontainer", 4, "level 4"));
}

// A record reaches all the captures alive when it is logged. The inner one starts empty and sees
// just "during", while the outer one also gets that record and so ends with three.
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
    // Records of the UI log share the capture with the others and differ by this flag.
    EXPECT_TRUE(outer.records().back().uiLog);
    outer.clear();
    EXPECT_TRUE(outer.records().empty());
}

// Runs this test again in a child process with the two settings, then reads
// the file the child wrote.
TEST(QelLogger, SettingsFromTheEnvironmentAndOneLinePerRecord)
{
    // The child runs this very test body, and the marker sends it into this branch. Without the
    // return it would start a child of its own, and so on without end.
    if (std::getenv("QEL_TEST_CHILD")) {
        QELLog(QELLogger_getLogger("Ombrix-Config"), 5, "/x/omconfig.cpp", 77, "readConfig", "debug shown");
        QELLog(QELLogger_getLogger("Ombrix"), 3, "/x/ombrix.cpp", 1, "f", "warning hidden");
        // The breaks in this message would put a forged record on a line of its own if they were
        // written as they are.
        QELLog(QELLogger_getLogger("Ombrix"), 2, "/x/ombrix.cpp", 2, "g", "first line\nforged L2 record\r\nend");
        return;
    }
    std::string file = ombrix_test::scratchDir() + "log.txt";
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=QelLogger.SettingsFromTheEnvironmentAndOneLinePerRecord";
    std::vector<std::string> settings{"QEL_TEST_CHILD=1", "OMBRIX_LOG_LEVELS=*=2,Ombrix-Config=5",
                                      "OMBRIX_LOG_FILE=" + file};
    std::vector<char*> envp;
    // Settings inherited from the caller's environment are left out. Otherwise a name could occur
    // twice and the child might use the wrong one.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("OMBRIX_LOG_", 0) != 0) envp.push_back(*e);
    // These pointers lead into the strings of `settings`, which must stay alive and unchanged
    // until the child has been started.
    for (auto& s : settings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    // The file is read after the child has ended, when nothing more can be added to it.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One line for the debug record and one for the error with its breaks escaped. The warning is
    // missing because level 3 is above the 2 set by "*".
    ASSERT_EQ(lines.size(), 2u);
    // time, thread, logger, level, file:line, function, message
    const std::regex format(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[\d+\] (\S+) L(\d) (\S+:\d+) (\S+): (.*)$)");
    // The matches point into the matched line, so `lines` must not change while they are read.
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

// The complete text of the child's stdout and stderr.
struct ChildRun {
    std::string out, err;
};

// Runs one test of this program again in a child process, with the current
// environment less every OMBRIX_LOG_ setting, plus `settings`; its output goes
// to files in `dir`.
ChildRun runChild(const std::string& dir, const std::string& test, const std::map<std::string, std::string>& settings)
{
    // Numbers the output files, so that runs sharing a directory keep theirs apart: the first
    // writes out1.txt and err1.txt. The counter is raised for the first name and merely read for
    // the second.
    static int runs = 0;
    std::string outPath = dir + "out" + std::to_string(++runs) + ".txt", errPath = dir + "err" + std::to_string(runs) + ".txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("OMBRIX_LOG_", 0) != 0) env.push_back(*e);
    for (const auto& [key, value] : settings) env.push_back(key + "=" + value);
    // The pointers are taken once `env` is complete. Adding a string later could move the others
    // and leave these pointers dangling.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=" + test;
    std::vector<char*> argv{exe.data(), filter.data(), nullptr};
    // The redirections are carried out in the child before the program starts, so this process
    // keeps its own stdout and stderr.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // These checks are EXPECT and not ASSERT, because ASSERT returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(rc, 0);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    return {slurp(outPath), slurp(errPath)};
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The child side: prints the levels the settings gave and writes one record.
TEST(QelLogger, SettingsProbe)
{
    // Skipped in an ordinary run, where the marker is absent.
    if (!std::getenv("QEL_SETTINGS_PROBE")) GTEST_SKIP() << "run by SettingsThatCannotBeUsedAreNamedOnStderr";
    // Probe-Other occurs in no tested setting, so the first number is the default. The order
    // default, Probe-A, Probe-B is the one the expected strings use.
    std::printf("levels %d %d %d\n", QELLogger_getLogLevel(QELLogger_getLogger("Probe-Other")),
                QELLogger_getLogLevel(QELLogger_getLogger("Probe-A")),
                QELLogger_getLogLevel(QELLogger_getLogger("Probe-B")));
    // Probe-Error has no entry either, so this record of level 2 appears if the default is 2 or
    // more.
    QELLog(QELLogger_getLogger("Probe-Error"), 2, "/x/probe.cpp", 1, "probe", "the probe's error record");
}

// Each refused setting is named in one line on stderr; what else was given
// still counts, and the default stays 4 unless a valid entry sets it.
TEST(QelLogger, SettingsThatCannotBeUsedAreNamedOnStderr)
{
    std::string dir = ombrix_test::scratchDir();
    ASSERT_EQ(::mkfifo((dir + "fifo").c_str(), 0600), 0);  // nobody reads it: opening must not wait
    ::mkdir((dir + "folder").c_str(), 0700);
    struct Case {
        std::string levels;                 // OMBRIX_LOG_LEVELS
        std::string file;                   // OMBRIX_LOG_FILE, "" for none
        std::string expectedLevels;         // default, Probe-A, Probe-B
        std::vector<std::string> refusals;  // what each stderr line from the settings holds
    };
    // One bad entry does not spoil the others: with "*=2,Probe-A=7,Probe-B=5" the 7 is refused,
    // Probe-A falls back to 2 and Probe-B gets its 5. Blanks around names and levels, a leading
    // zero and empty entries between commas are accepted without a message. The same bad entry
    // given twice is named twice.
    const Case cases[] = {
        {"*=abc", "", "4 4 4", {"OMBRIX_LOG_LEVELS: the entry \"*=abc\" has no level from 0 to 6"}},
        {"*=-5,Probe-A=5", "", "4 5 4", {"the entry \"*=-5\" has no level"}},
        {"*=999999999999999999999", "", "4 4 4", {"the entry \"*=999999999999999999999\" has no level"}},
        {"*=2,Probe-A=7,Probe-B=5", "", "2 2 5", {"the entry \"Probe-A=7\" has no level"}},
        {"Probe-A=5=3,Probe-B=1", "", "4 4 1", {"the entry \"Probe-A=5=3\" has no level"}},
        {"garbage,Probe-A=6", "", "4 6 4", {"OMBRIX_LOG_LEVELS: the entry \"garbage\" is not <logger>=<level>"}},
        {"=,=,,*=3", "", "3 3 3", {"the entry \"=\" names no logger", "the entry \"=\" names no logger"}},
        {" * = 0 , Probe-A=06,", "", "0 6 0", {}},
        {"", dir + "absent/log.txt", "4 4 4", {"OMBRIX_LOG_FILE: cannot open \"" + dir + "absent/log.txt\": No such file"}},
        {"", dir + "folder", "4 4 4", {"OMBRIX_LOG_FILE: cannot open \"" + dir + "folder\": Is a directory"}},
        {"", dir + "fifo", "4 4 4", {"OMBRIX_LOG_FILE: cannot open \"" + dir + "fifo\": No such device or address"}},
        {"Probe-B=x", dir + "log.txt", "4 4 4", {"the entry \"Probe-B=x\" has no level"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels + " / " + c.file);
        std::map<std::string, std::string> settings{{"QEL_SETTINGS_PROBE", "1"}, {"OMBRIX_LOG_LEVELS", c.levels}};
        if (!c.file.empty()) settings["OMBRIX_LOG_FILE"] = c.file;
        ChildRun run = runChild(dir, "QelLogger.SettingsProbe", settings);
        // The child's stdout also holds the test framework's own output, so the line is searched
        // for and not compared with the whole.
        EXPECT_NE(run.out.find("levels " + c.expectedLevels + "\n"), std::string::npos) << run.out;

        // Complaints about settings start with "ombrix: ", which parts them from log records on
        // the same stream.
        std::vector<std::string> settingLines, records;
        for (const auto& line : linesOf(run.err))
            (line.rfind("ombrix: ", 0) == 0 ? settingLines : records).push_back(line);
        // The counts must agree before the loop uses one index for both lists. A surplus complaint
        // fails here as well.
        ASSERT_EQ(settingLines.size(), c.refusals.size()) << run.err;
        for (size_t i = 0; i < c.refusals.size(); ++i)
            EXPECT_NE(settingLines[i].find(c.refusals[i]), std::string::npos) << settingLines[i];
        // The record goes to the file when it opened, else to stderr, after
        // the line naming the file; not at all when the default is below 2.
        bool onStderr = c.file != dir + "log.txt" && c.expectedLevels[0] >= '2';
        ASSERT_EQ(records.size(), onStderr ? 1u : 0u) << run.err;
        if (onStderr) {
            EXPECT_NE(records[0].find("Probe-Error L2 probe.cpp:1 probe: the probe's error record"), std::string::npos);
            // This needs a complaint to be there, since a failed search gives the greatest
            // position. The one row without refusals sets the default to 0 and does not get here.
            EXPECT_LT(run.err.find("ombrix: "), run.err.find("Probe-Error")) << "the reason comes first";
        }
    }
    // Written by the last row, whose bad level entry leaves the default at 4, so the record passes
    // and goes to the file.
    std::ifstream file(dir + "log.txt");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("the probe's error record"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat((dir + "log.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(QelLogger, BytesThatAreNoUtf8AreShownAsHex)
{
    qel::setLogLevels("*=4");
    QELLoggerHandle logger = QELLogger_getLogger("Ombrix-Config");
    qel::LogCapture log;
    // E9 followed by a slash is no valid sequence and is shown as \xE9, while C3 A9 is a valid é
    // and stays. The message ends within a three-byte sequence, so both of its bytes, E2 and 82,
    // are shown as hex.
    QELLog(logger, 2, "f.cpp", 1, "narrow", "/home/caf\xE9/\xC3\xA9 \xE2\x82");
    // 0xDCE9 is 0xDC00 plus the byte E9, the form in which an undecodable byte is carried in wide
    // text, so it is shown as \xE9 too. 0xD800 carries no byte and becomes the replacement
    // character U+FFFD.
    QELLog(logger, 2, "f.cpp", 2, "wide", L"/home/caf\xDCE9/\u00E9 \xD800");
    auto records = log.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "/home/caf\\xE9/\xC3\xA9 \\xE2\\x82");
    // An escaped byte of a file name is that byte; other surrogates are no text.
    EXPECT_EQ(records[1].message, "/home/caf\\xE9/\xC3\xA9 \xEF\xBF\xBD");
}

}  // namespace
