// Child processes: started from an argument vector (never through a shell),
// waited for, and always reaped.
//
// A child gets the parent's environment (unless the caller gives one) and
// current directory, an empty signal mask, and only descriptors 0 to 2; every
// other descriptor the parent holds is closed in the child, inheritable or not.
// A ChildProcess that is dropped without wait() hands its child to a
// background reaper, so a child that outlives its handle never stays a zombie.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <spawn.h>
#include <string>
#include <vector>

#include "platform_export.h"

namespace orvaneutils {

// One started child. Move-only; any thread.
class OMBRIX_PLATFORM_API ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid) { other.m_pid = -1; }
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool valid() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Blocks until the child has ended and reaps it; the waitpid status, or -1
    // for an invalid handle. The handle is invalid afterwards.
    int wait();
    // Lets the child run on; the reaper collects it when it ends. Invalid afterwards.
    void release();

private:
    pid_t m_pid = -1;
};

struct SpawnOptions {
    // Standard input, output and error on /dev/null instead of the parent's.
    bool nullStandardStreams = false;
    // "NAME=value" entries; the parent's environment when not given.
    std::optional<std::vector<std::string>> environment;
};

class OMBRIX_PLATFORM_API ProcessUtils {
public:
    // Starts argv[0] (a path; no search of PATH) with the whole vector as its
    // arguments. An invalid handle when it could not be started; `error` then
    // holds the errno value (also for a program that does not exist).
    static ChildProcess spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {},
                              int* error = nullptr);
    // Tests: true once a released child has been reaped, false when the time is
    // up or the child was never released.
    static bool waitUntilReaped(pid_t pid, std::chrono::milliseconds timeout);
};

// A launch prepared in advance, for a crash handler: spawn() and waitForExit()
// use only async-signal-safe calls and allocate nothing. Build it (and the
// argument strings) before any crash; it is not copied.
class OMBRIX_PLATFORM_API PreparedSpawn {
public:
    explicit PreparedSpawn(bool nullStandardStreams);
    ~PreparedSpawn();
    PreparedSpawn(const PreparedSpawn&) = delete;
    PreparedSpawn& operator=(const PreparedSpawn&) = delete;

    bool ready() const { return m_ready; }
    // 0, or the errno value of the failure. `envp` null means the parent's.
    int spawn(const char* path, char* const argv[], char* const envp[], pid_t* pid) const noexcept;
    // Waits for the child and reaps it; the waitpid status, or -1.
    static int waitForExit(pid_t pid) noexcept;

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
    bool m_ready = false;
};

}  // namespace orvaneutils
