// Helpers of the problem-report tests: the settings file decoded, the stand-in
// tool's records, a private folder per test, and child processes under a
// watchdog.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace prt_test {

// The sanitizer options of a process that crashes on purpose: the crash
// signals and abort are left to the library, and a process that ends on the
// crash path is not checked for leaks.
extern const char* const kCrashAsanOptions;

struct IniFile {
    bool exists = false;
    bool hasBom = false;
    std::vector<std::string> lines;  // UTF-8, without line ends
    // Section and key compared as written; "" and false when missing.
    std::string value(const std::string& section, const std::string& key, bool* found = nullptr) const;
    bool has(const std::string& section, const std::string& key) const;
    // The keys of a section, in file order.
    std::vector<std::string> keys(const std::string& section) const;
};

IniFile parseIni(const std::string& bytes);
IniFile readIni(const std::string& path);
std::string readBytes(const std::string& path);

struct ToolRecord {
    pid_t pid = 0;
    pid_t ppid = 0;
    std::string standardOutput;
    std::vector<std::string> args;
    IniFile ini;
};

// Every complete record in the folder, oldest pid first.
std::vector<ToolRecord> readToolRecords(const std::string& folder);

// The folder of the running test program, ending in '/'; the stand-in tool and
// the crasher lie there.
std::string programDir();

// A private folder (mode 0700) in `scratch`, set as ORVANE_TEMP_DIR for this
// process and its children. Ends in '/'.
std::string usePrivateFolder(const std::string& scratch);

// Lets a stand-in tool that waits on the FIFO `gate` go on. Blocks until the
// tool has reached the gate, at most `timeout`; false when none came.
bool releaseGate(const std::string& gate, std::chrono::seconds timeout = std::chrono::seconds(10));

// Lower-case hexadecimal without prefix or leading zeros, as the settings
// file writes addresses and IDs; isHex tells whether a text is one.
std::string hex(uint64_t value);
bool isHex(const std::string& text);

// Whether a line of a log holds a record of that logger and level with `text`.
bool logHas(const std::string& log, const std::string& logger, int level, const std::string& text);

struct ChildResult {
    pid_t pid = -1;
    bool finished = false;  // false: killed by the watchdog
    int status = 0;         // waitpid status
};

// Runs a program with the current environment plus `extraEnvironment`
// ("NAME=value", replacing existing names) and waits for it; the watchdog
// kills it after `timeout`.
ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                     std::chrono::seconds timeout = std::chrono::seconds(60));

}  // namespace prt_test
