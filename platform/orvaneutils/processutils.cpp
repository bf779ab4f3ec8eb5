/*
 * Launches child processes with posix_spawn and makes sure that an ended child is collected with
 * waitpid. ProcessUtils::spawn turns the caller's strings into pointer arrays, runs them through a
 * short-lived PreparedSpawn and wraps the pid in a ChildProcess. That handle is then either waited
 * for, or released to a detached thread that does the blocking wait in its place. The reaper
 * threads and waitUntilReaped share one map of released pids, guarded by a lock and announced
 * through a condition variable.
 */
#include "orvaneutils/processutils.h"
#include "orvaneutils/threadhelper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <system_error>
#include <thread>

#include "orvaneutils/lock.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

extern char** environ;

namespace orvaneutils {

namespace {

QELLoggerHandle processLogger()
{
    static QELLoggerHandle logger = QELLogger_getLogger("orvaneutils-Process");
    return logger;
}

// Children handed to the reaper: false while running, true once reaped.
struct Reaper {
    Lock lock;
    ConditionVariable changed;
    std::map<pid_t, bool> children OMBRIX_GUARDED_BY(lock);
};

Reaper& reaper()
{
    static Reaper* r = new Reaper;  // reaper threads may outlive static destruction
    return *r;
}

}  // namespace

ChildProcess::~ChildProcess() { release(); }

// The child held so far is released first, or its pid would be lost and nobody would collect it.
// Self-assignment must be skipped, since release() would clear the very pid that is to be kept.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        release();
        m_pid = other.m_pid;
        other.m_pid = -1;
    }
    return *this;
}

int ChildProcess::wait()
{
    // The status comes back undecoded: an exit code of 3 arrives as 768 (3 << 8) and needs
    // WEXITSTATUS. The pid is forgotten afterwards because the system may give it to another
    // process once it is reaped.
    if (m_pid <= 0) return -1;
    int status = PreparedSpawn::waitForExit(m_pid);
    m_pid = -1;
    return status;
}

void ChildProcess::release()
{
    if (m_pid <= 0) return;
    pid_t pid = m_pid;
    m_pid = -1;
    Reaper& r = reaper();
    {
        LockGuard lock(r.lock);
        // Entered before the thread starts, so a waitUntilReaped call made after release() finds
        // the pid. It also resets a stale true left by an earlier child that had the same pid.
        r.children[pid] = false;
    }
    try {
        // The thread holds nothing but the pid, so it may still be waiting
        // when the process exits.
        std::thread([pid] {
            ThreadHelper::nameThisThread("ombrix-reaper");
            PreparedSpawn::waitForExit(pid);
            Reaper& rr = reaper();
            {
                LockGuard lock(rr.lock);
                // Changed under the lock, so a waiter cannot miss it between looking at the map
                // and going to sleep.
                rr.children[pid] = true;
            }
            rr.changed.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        QELLog(processLogger(), 2, __FILE__, __LINE__, __func__,
               (std::string("Cannot start the reaper of a child process: ") + e.what()).c_str());
    }
}

ChildProcess ProcessUtils::spawn(const std::vector<std::string>& argv, const SpawnOptions& options, int* error)
{
    if (error) *error = 0;
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = EINVAL;
        return ChildProcess();
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    // A given but empty list still yields an array holding just the null terminator, so the child
    // starts with no variables; only an absent list means the parent's environment.
    if (options.environment) {
        for (const auto& e : *options.environment) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
    }
    PreparedSpawn prepared(options.nullStandardStreams);
    pid_t pid = -1;
    int rc = prepared.ready() ? prepared.spawn(argv[0].c_str(), args.data(), options.environment ? env.data() : nullptr,
                                               &pid)
                              : ENOMEM;
    if (rc != 0) {
        if (error) *error = rc;
        return ChildProcess();
    }
    return ChildProcess(pid);
}

bool ProcessUtils::waitUntilReaped(pid_t pid, std::chrono::milliseconds timeout)
{
    Reaper& r = reaper();
    UniqueLock lock(r.lock);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool reaped = false, timedOut = false;
    // The map is looked at once more after the deadline has passed, so a child reaped at the last
    // moment still counts. A pid that is not in the map ends the loop at once.
    while (true) {
        auto it = r.children.find(pid);
        reaped = it == r.children.end() || it->second;
        if (reaped || timedOut) break;
        timedOut = r.changed.wait_until(lock, deadline) == std::cv_status::timeout;
    }
    auto it = r.children.find(pid);
    if (it == r.children.end()) return false;
    if (reaped && it->second) {
        // The entry is used up by the answer: a second call for the same pid returns false.
        r.children.erase(it);
        return true;
    }
    return false;
}

PreparedSpawn::PreparedSpawn(bool nullStandardStreams)
{
    if (posix_spawn_file_actions_init(&m_actions) != 0) return;
    // Each failure path undoes just what was initialised and leaves m_ready false, which keeps the
    // destructor from destroying it again.
    if (posix_spawnattr_init(&m_attributes) != 0) {
        posix_spawn_file_actions_destroy(&m_actions);
        return;
    }
    bool ok = true;
    if (nullStandardStreams) {
        // Opened for reading and writing because the same descriptor is then duplicated as output
        // and error.
        ok = posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDWR, 0) == 0 &&
             posix_spawn_file_actions_adddup2(&m_actions, 0, 1) == 0 &&
             posix_spawn_file_actions_adddup2(&m_actions, 0, 2) == 0;
    }
    // File actions run in the order they were added, so this closes everything from 3 up after 0
    // to 2 are in place.
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&m_actions, 3) == 0;
    // A crash handler launches with its own signal blocked; the child must not
    // inherit that, nor the handlers.
    sigset_t none, crashSignals;
    sigemptyset(&none);
    sigemptyset(&crashSignals);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE}) sigaddset(&crashSignals, sig);
    // posix_spawn ignores the mask and the default set unless the matching flags are set too.
    ok = ok && posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
         posix_spawnattr_setsigdefault(&m_attributes, &crashSignals) == 0 &&
         posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    if (!ok) {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
        return;
    }
    m_ready = true;
}

PreparedSpawn::~PreparedSpawn()
{
    if (!m_ready) return;
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
}

int PreparedSpawn::spawn(const char* path, char* const argv[], char* const envp[], pid_t* pid) const noexcept
{
    if (!m_ready) return ENOMEM;
    return posix_spawn(pid, path, &m_actions, &m_attributes, argv, envp ? envp : environ);
}

int PreparedSpawn::waitForExit(pid_t pid) noexcept
{
    int status = 0;
    while (true) {
        pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) return status;
        // A signal handler may interrupt the wait while the child still runs, so only other errors
        // end it.
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
}

}  // namespace orvaneutils
