// Processes and cores for the benchmarks: the cores a program may run on, a
// thread pinned to one of them, and fresh processes of the program itself
// (one per sample where a sample must start from nothing: the start-up, a
// host loaded with one rules file).
//
// A child is this same executable started with the arguments given; it
// writes its figures to its standard output, which the parent reads whole.
// Children inherit the parent's cores and environment.
#pragma once

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace ombrix_bench {

// The cores the calling thread may run on, in ascending order.
inline std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

// Pins the calling thread to one core; false when the system refused.
inline bool pinCurrentThread(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

inline std::string allowedCpusText()
{
    std::string text;
    for (int cpu : allowedCpus()) {
        if (!text.empty()) text += ',';
        text += std::to_string(cpu);
    }
    return text;
}

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "benchmark failed: %s\n", what.c_str());
    std::exit(1);
}

// Runs this executable again with `args` and returns what it wrote to its
// standard output. A child that cannot start or does not exit with 0 ends
// the parent.
inline std::string runSelf(const std::vector<std::string>& args)
{
    int out[2];
    if (pipe(out) != 0) fail(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);

    std::string self = "/proc/self/exe";
    std::vector<char*> argv;
    argv.push_back(self.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) fail(std::string("posix_spawn: ") + std::strerror(spawned));

    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (const std::string& a : args) command += " " + a;
        fail("child" + command + " ended with status " + std::to_string(status) + ": " + text);
    }
    return text;
}

}  // namespace ombrix_bench
