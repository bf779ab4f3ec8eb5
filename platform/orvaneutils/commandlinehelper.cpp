#include "orvaneutils/commandlinehelper.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <set>
#include <string_view>
#include <utility>

#include "orvaneutils/commandlineobserver.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/cleartext.h"
#include "qel/qellogger.h"
#include "qel/securebuffer.h"
#include "qel/securestring.h"

namespace orvaneutils {

namespace {

constexpr const char* kSocketName = "orvane-instance.sock";
// Held by the running client for its whole life.
constexpr const char* kInstanceLockName = "orvane-instance.lock";
// Held while a launch decides whether it is the running client, and by that
// client until it listens: a later launch never finds the lock taken but
// nobody listening yet.
constexpr const char* kSetUpLockName = "orvane-instance-setup.lock";

// A message: "ORVA", the payload's size (32 bits, little-endian), then the
// payload: the argument count, and each argument as its size and its bytes.
constexpr char kMagic[4] = {'O', 'R', 'V', 'A'};
constexpr size_t kHeaderSize = 8;
constexpr size_t kMaxPayload = 64 * 1024;
constexpr uint32_t kMaxArguments = 256;
constexpr int kTimeoutSeconds = 5;
constexpr unsigned char kTaken = 'Y';

QELLoggerHandle logger()
{
    static QELLoggerHandle handle = QELLogger_getLogger("orvaneutils-CommandLine");
    return handle;
}

void logAt(int level, int line, const char* function, const std::string& text)
{
    QELLog(logger(), level, __FILE__, line, function, text.c_str());
}

using Arguments = std::vector<qel::SecureString>;

struct Registry {
    std::mutex mutex;
    std::vector<CommandLineHelper::Registration> entries;
    Arguments ownArguments;
    // Parameters whose values from the own command line went out already.
    std::set<std::wstring> ownDelivered;
};
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

struct Instance {
    std::mutex mutex;
    bool listening = false;
    // The listening socket while this process listens. Its listener thread
    // owns it and closes it when it ends.
    int listenFd = -1;
    int lockFd = -1;
    int dirFd = -1;
    // Listener threads still running; stopListening waits for them, so no
    // thread of the library is left serving a connection at exit.
    int listeners = 0;
    std::condition_variable listenerEnded;
};
Instance& instance()
{
    static Instance* i = new Instance;
    return *i;
}

bool sameOwner(const std::weak_ptr<CommandLineObserver>& a, const std::weak_ptr<CommandLineObserver>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

Arguments encryptArguments(int argc, const char* const* argv)
{
    Arguments arguments;
    for (int i = 1; argv && i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "", argv[i] ? std::strlen(argv[i]) : 0);
    return arguments;
}

// The values that follow `parameter` in the argument list. Only the switches
// are decrypted to compare them, each into a holder that wipes it.
std::vector<qel::SecureString> valuesOf(const Arguments& arguments, const std::wstring& parameter)
{
    std::string name = toString(parameter);
    std::vector<qel::SecureString> values;
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        qel::ClearText text;
        arguments[i].getValue(text);
        if (text.view() == name) values.push_back(arguments[++i]);
    }
    return values;
}

void deliverNow(const std::wstring& parameter, const qel::SecureString& value)
{
    static const char* const kFunction = "CommandLineHelper::deliver";
    bool heard = false;
    for (const auto& registration : CommandLineHelper::registrations()) {
        if (registration.parameter != parameter) continue;
        std::shared_ptr<CommandLineObserver> observer = registration.observer.lock();
        if (!observer) continue;
        heard = true;
        // Each observer in a guard of its own: one that throws costs the others nothing.
        try {
            observer->OnCommandLineReceived(value, observer);
        } catch (const std::exception& e) {
            logAt(2, __LINE__, kFunction,
                  "An observer of the parameter " + toString(parameter) + " failed: " + e.what());
        } catch (...) {
            logAt(2, __LINE__, kFunction, "An observer of the parameter " + toString(parameter) + " failed.");
        }
    }
    if (!heard)
        logAt(4, __LINE__, kFunction,
              "Nobody listens for the parameter " + toString(parameter) + "; its value is dropped.");
}

// Every value of a later launch for the parameters listened for when it runs.
void deliverArgumentsNow(const Arguments& arguments)
{
    std::set<std::wstring> parameters;
    for (const auto& registration : CommandLineHelper::registrations()) parameters.insert(registration.parameter);
    size_t delivered = 0;
    for (const std::wstring& parameter : parameters) {
        for (const qel::SecureString& value : valuesOf(arguments, parameter)) {
            deliverNow(parameter, value);
            ++delivered;
        }
    }
    logAt(4, __LINE__, "CommandLineHelper::deliver",
          "Took the arguments of a later launch: " + std::to_string(delivered) + " value(s) delivered.");
}

// ---------------------------------------------------------------- files and sockets

void closeFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A lock file of the private folder: a regular file of this user, never a link.
int openLockFile(int dirFd, const char* name)
{
    int fd = ::openat(dirFd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The socket's address. A folder whose path does not fit the address is
// reached through the folder's descriptor.
bool socketAddress(const std::string& folder, int dirFd, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string path = folder + kSocketName;
    if (path.size() >= sizeof address.sun_path)
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + kSocketName;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peerIsThisUser(int fd)
{
    struct ucred cred{};
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred &&
           cred.uid == ::geteuid();
}

void setTimeouts(int fd)
{
    struct timeval timeout{kTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool readAll(int fd, unsigned char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void putSize(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t getSize(const unsigned char* at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

// The arguments of a payload, or false when it is not well formed.
bool parsePayload(const qel::SecureBuffer& payload, Arguments& arguments)
{
    const unsigned char* at = payload.data();
    size_t left = payload.size();
    if (left < 4) return false;
    uint32_t count = getSize(at);
    at += 4;
    left -= 4;
    if (count > kMaxArguments) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (left < 4) return false;
        uint32_t size = getSize(at);
        at += 4;
        left -= 4;
        if (size > left) return false;
        arguments.emplace_back(reinterpret_cast<const char*>(at), size);
        at += size;
        left -= size;
    }
    return left == 0;
}

void serveConnection(int fd)
{
    static const char* const kFunction = "CommandLineHelper::listen";
    if (!peerIsThisUser(fd)) {
        logAt(2, __LINE__, kFunction, "Refused a connection from a process of another user.");
        return;
    }
    setTimeouts(fd);
    unsigned char header[kHeaderSize];
    if (!readAll(fd, header, sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        logAt(2, __LINE__, kFunction, "Refused a later launch's message: it is not one of ours or incomplete.");
        return;
    }
    uint32_t size = getSize(header + 4);
    if (size > kMaxPayload) {
        logAt(2, __LINE__, kFunction,
              "Refused a later launch's message of " + std::to_string(size) + " bytes: at most " +
                  std::to_string(kMaxPayload) + " are taken.");
        return;
    }
    qel::SecureBuffer payload(size);
    Arguments arguments;
    if (!readAll(fd, payload.data(), size) || !parsePayload(payload, arguments)) {
        logAt(2, __LINE__, kFunction, "Refused a later launch's message: it is incomplete or malformed.");
        return;
    }
    payload.reset();
    WindowsMessageQueueHelper::dispatchForExecutionTr1(
        [arguments = std::move(arguments)] { deliverArgumentsNow(arguments); });
    // Said only once the delivery is queued: the launch may end now.
    writeAll(fd, &kTaken, 1);
}

void listenLoop(int listenFd)
{
    int error = 0;
    for (;;) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            error = errno;
            if (error == EINTR || error == ECONNABORTED) continue;
            break;  // stopListening shut the socket down, or it failed
        }
        serveConnection(fd);
        ::close(fd);
    }
    Instance& state = instance();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.listenFd == listenFd) {
        // Not stopped: the socket failed. Give the place up for the next launch.
        logAt(2, __LINE__, "CommandLineHelper::listen",
              std::string("Stopped listening for later launches: ") + std::strerror(error));
        state.listening = false;
        state.listenFd = -1;
        ::unlinkat(state.dirFd, kSocketName, 0);
        closeFd(state.lockFd);
        closeFd(state.dirFd);
    }
    ::close(listenFd);
    --state.listeners;
    state.listenerEnded.notify_all();
}

// Called with the set-up lock and the instance lock held: this process is the
// running client. False when it cannot listen (the instance lock is then given up).
bool startListening(const std::string& folder, int dirFd, int lockFd)
{
    static const char* const kFunction = "CommandLineHelper::forwardToRunningInstance";
    sockaddr_un address;
    if (!socketAddress(folder, dirFd, address)) {
        logAt(2, __LINE__, kFunction, "The private folder's path is too long for the client's socket.");
        return false;
    }
    ::unlinkat(dirFd, kSocketName, 0);  // left by a client that ended without cleaning up
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        logAt(2, __LINE__, kFunction,
              std::string("Cannot listen for later launches of the client: ") + std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    Instance& state = instance();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.listening = true;
        state.listenFd = fd;
        state.lockFd = lockFd;
        state.dirFd = dirFd;
        ++state.listeners;
    }
    ThreadHelper::executeOnNewThreadTr1([fd] { listenLoop(fd); }, true);
    return true;
}

// Hands the arguments to the running client; true when it took them.
bool sendArguments(const std::string& folder, int dirFd, int argc, const char* const* argv)
{
    static const char* const kFunction = "CommandLineHelper::forwardToRunningInstance";
    uint32_t count = argc > 1 ? static_cast<uint32_t>(argc - 1) : 0;
    size_t size = 4;
    for (uint32_t i = 0; i < count; ++i) size += 4 + (argv[i + 1] ? std::strlen(argv[i + 1]) : 0);
    if (count > kMaxArguments || size > kMaxPayload) {
        logAt(2, __LINE__, kFunction, "The command line is too long to hand to the running client.");
        return false;
    }
    qel::SecureBuffer message(kHeaderSize + size);
    unsigned char* at = message.data();
    std::memcpy(at, kMagic, sizeof kMagic);
    putSize(at + 4, static_cast<uint32_t>(size));
    putSize(at + kHeaderSize, count);
    at += kHeaderSize + 4;
    for (uint32_t i = 0; i < count; ++i) {
        const char* argument = argv[i + 1] ? argv[i + 1] : "";
        size_t length = std::strlen(argument);
        putSize(at, static_cast<uint32_t>(length));
        std::memcpy(at + 4, argument, length);
        at += 4 + length;
    }

    sockaddr_un address;
    if (!socketAddress(folder, dirFd, address)) {
        logAt(2, __LINE__, kFunction, "The private folder's path is too long for the client's socket.");
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    setTimeouts(fd);
    bool taken = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        logAt(2, __LINE__, kFunction, std::string("Cannot reach the running client: ") + std::strerror(errno));
    } else if (!peerIsThisUser(fd)) {
        logAt(2, __LINE__, kFunction, "The client's socket belongs to a process of another user.");
    } else if (writeAll(fd, message.data(), message.size())) {
        unsigned char answer = 0;
        taken = readAll(fd, &answer, 1) && answer == kTaken;
        if (!taken) logAt(2, __LINE__, kFunction, "The running client did not take the arguments.");
    } else {
        logAt(2, __LINE__, kFunction, "Cannot hand the arguments to the running client.");
    }
    ::close(fd);
    return taken;
}

}  // namespace

void CommandLineHelper::listenForCommandLineParameter(std::weak_ptr<CommandLineObserver> observer,
                                                      const std::wstring& parameter)
{
    std::vector<qel::SecureString> ownValues;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto& e = r.entries;
        e.erase(std::remove_if(e.begin(), e.end(),
                               [&](const Registration& reg) {
                                   return reg.observer.expired() ||
                                          (reg.parameter == parameter && sameOwner(reg.observer, observer));
                               }),
                e.end());
        e.push_back(Registration{std::move(observer), parameter});
        if (r.ownDelivered.insert(parameter).second) ownValues = valuesOf(r.ownArguments, parameter);
    }
    for (const qel::SecureString& value : ownValues) deliver(parameter, value);
}

std::vector<CommandLineHelper::Registration> CommandLineHelper::registrations()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<Registration> live;
    for (auto& reg : r.entries)
        if (!reg.observer.expired()) live.push_back(reg);
    return live;
}

void CommandLineHelper::setProcessArguments(int argc, const char* const* argv)
{
    Arguments arguments = encryptArguments(argc, argv);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.ownArguments = std::move(arguments);
}

void CommandLineHelper::deliver(const std::wstring& parameter, const qel::SecureString& value)
{
    WindowsMessageQueueHelper::dispatchForExecutionTr1([parameter, value] { deliverNow(parameter, value); });
}

bool CommandLineHelper::forwardToRunningInstance(int argc, const char* const* argv)
{
    static const char* const kFunction = "CommandLineHelper::forwardToRunningInstance";
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> guard(oneAtATime);
    {
        Instance& state = instance();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.listening) return false;  // this process is the running client
    }
    std::string folder = toString(FileUtils::getUserTempDirectory());
    if (folder.empty()) return false;  // refused and logged by getUserTempDirectory
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int setUpFd = dirFd >= 0 ? openLockFile(dirFd, kSetUpLockName) : -1;
    int lockFd = setUpFd >= 0 ? openLockFile(dirFd, kInstanceLockName) : -1;
    if (lockFd < 0) {
        logAt(2, __LINE__, kFunction,
              "Cannot open the client's lock files in the private folder; not listening for later launches.");
        closeFd(setUpFd);
        closeFd(dirFd);
        return false;
    }
    while (::flock(setUpFd, LOCK_EX) != 0 && errno == EINTR) {
    }
    bool forwarded = false;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
        if (startListening(folder, dirFd, lockFd)) {
            lockFd = -1;  // held from now on, with the folder
            dirFd = -1;
        }
    } else {
        forwarded = sendArguments(folder, dirFd, argc, argv);
        if (!forwarded)
            logAt(2, __LINE__, kFunction,
                  "A client of this user runs but did not take the command line; this one starts on its own.");
    }
    closeFd(lockFd);
    closeFd(setUpFd);
    closeFd(dirFd);
    return forwarded;
}

void CommandLineHelper::stopListening()
{
    Instance& state = instance();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.listening) {
        state.listening = false;
        ::unlinkat(state.dirFd, kSocketName, 0);
        closeFd(state.lockFd);
        closeFd(state.dirFd);
        // Ends the listener thread's accept; the thread closes the socket.
        if (state.listenFd >= 0) ::shutdown(state.listenFd, SHUT_RDWR);
        state.listenFd = -1;
    }
    // A connection being served is bounded by its time-out.
    state.listenerEnded.wait_for(lock, std::chrono::seconds(10), [&] { return state.listeners == 0; });
}

}  // namespace orvaneutils
