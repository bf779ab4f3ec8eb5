// Running a host process for end-to-end tests: its argument vector, its
// standard output, its exit status.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ombrix_e2e {

struct ProcessResult {
    int exitCode = -1;  // 128 + signal number when a signal ended it
    std::string out;    // standard output
    std::string err;    // standard error
    std::vector<std::string> lines() const;  // `out` split into lines
};

// The current environment with these variables set, replacing any of the same name.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes);
// A null-terminated array of pointers to the strings, for exec-style calls;
// valid while the strings live unchanged.
std::vector<char*> cStrings(std::vector<std::string>& strings);

// Starts the program with these arguments and extra environment variables and
// waits for it. No shell is involved.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment = {});

// The lines of `run` that start with `prefix`, in order.
std::vector<std::string> linesStartingWith(const ProcessResult& run, const std::string& prefix);

}  // namespace ombrix_e2e
