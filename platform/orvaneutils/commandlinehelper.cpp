#include "orvaneutils/commandlinehelper.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <string_view>
#include <utility>

#include "orvaneutils/commandlineobserver.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/lock.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/cleartext.h"
#include "qel/qellogger.h"
#include "qel/securebuffer.h"
#include "qel/securestring.h"

namespace orvaneutils {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSocketName = "orvane-instance.sock";
// Held by the running client for its whole life.
constexpr const char* kInstanceLockName = "orvane-instance.lock";
// Held while a launch decides whether it is the running client, and by that
// client until it listens: a later launch never finds the lock taken but
// nobody listening yet.
constexpr const char* kSetUpLockName = "orvane-instance-setup.lock";

// A message: "ORVA", the payload's size (32 bits, little-endian), then the
// payload: the argument count, and each argument as its size and its bytes.
// The answer is one byte, kTaken, sent only when the client takes it.
constexpr char kMagic[4] = {'O', 'R', 'V', 'A'};
constexpr size_t kHeaderSize = 8;
constexpr size_t kMaxPayload = 64 * 1024;
constexpr uint32_t kMaxArguments = 256;
constexpr unsigned char kTaken = 'Y';
// Connections served at once; one more is refused at once. Every one of them
// ends by its deadline.
constexpr size_t kMaxConnections = 16;
constexpr int kBacklog = 16;
constexpr std::chrono::milliseconds kDefaultDeadline{5000};
constexpr std::chrono::milliseconds kMinDeadline{10};
constexpr std::chrono::milliseconds kMaxDeadline{60000};
// After accept failed for want of descriptors or memory, the listener waits
// this long before it accepts again, rather than spin on the pending connection.
constexpr std::chrono::milliseconds kAcceptPause{100};

const char* const kListen = "CommandLineHelper::listen";
const char* const kForward = "CommandLineHelper::forwardToRunningInstance";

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
    Lock mutex;
    std::vector<CommandLineHelper::Registration> entries OMBRIX_GUARDED_BY(mutex);
    Arguments ownArguments OMBRIX_GUARDED_BY(mutex);
    // Parameters whose values from the own command line went out already.
    std::set<std::wstring> ownDelivered OMBRIX_GUARDED_BY(mutex);
};
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

struct Instance {
    Lock mutex;
    bool listening OMBRIX_GUARDED_BY(mutex) = false;
    // The write end of the listener's wake-up pipe while this process
    // listens; a byte on it ends the listener thread, which owns and closes
    // the listening socket, the read end and every connection.
    int wakeFd OMBRIX_GUARDED_BY(mutex) = -1;
    int lockFd OMBRIX_GUARDED_BY(mutex) = -1;
    int dirFd OMBRIX_GUARDED_BY(mutex) = -1;
    // Listener threads still serving; stopListening waits for them, so no
    // thread of the library is left serving a connection at exit.
    int listeners OMBRIX_GUARDED_BY(mutex) = 0;
    ConditionVariable listenerEnded;
    // The last listener thread, joined when it is let go of: a thread that
    // has stopped serving still runs the thread-exit clean-up of the
    // libraries it used (OpenSSL's, through the secure strings), which must
    // not meet their clean-up at the process's exit.
    std::shared_ptr<void> listenerThread OMBRIX_GUARDED_BY(mutex);
};
Instance& instance()
{
    static Instance* i = new Instance;
    return *i;
}

std::atomic<int64_t> g_deadlineOverride{0};  // milliseconds; 0: none

std::chrono::milliseconds deadline()
{
    if (int64_t ms = g_deadlineOverride.load()) return std::chrono::milliseconds(ms);
    if (const char* text = std::getenv("OMBRIX_INSTANCE_DEADLINE_MS"); text && *text) {
        int64_t ms = 0;
        const char* end = text + std::strlen(text);
        auto [at, error] = std::from_chars(text, end, ms);
        if (error == std::errc() && at == end && ms >= kMinDeadline.count() && ms <= kMaxDeadline.count())
            return std::chrono::milliseconds(ms);
        logAt(2, __LINE__, "CommandLineHelper::deadline",
              "OMBRIX_INSTANCE_DEADLINE_MS is not a number of milliseconds from 10 to 60000; the default of 5000 "
              "applies.");
    }
    return kDefaultDeadline;
}

// Milliseconds to `until` for poll, at least 0.
int msUntil(Clock::time_point until)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left + 1, 60 * 60 * 1000));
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

// ---------------------------------------------------------------- messages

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

// One message as it arrives, in pieces of any size. The payload goes to a
// buffer that is wiped when it is freed; nothing else of it is kept.
class MessageReader {
public:
    enum class State { Reading, Complete, Refused };

    // Takes what it needs of `data` and says how far it got; `used` is how
    // many bytes it took.
    State feed(const unsigned char* data, size_t size, size_t& used)
    {
        used = 0;
        while (m_state == State::Reading && used < size) {
            if (m_headerGot < kHeaderSize) {
                size_t n = std::min(kHeaderSize - m_headerGot, size - used);
                std::memcpy(m_header + m_headerGot, data + used, n);
                m_headerGot += n;
                used += n;
                if (m_headerGot == kHeaderSize) startPayload();
            } else {
                size_t n = std::min(m_payload.size() - m_payloadGot, size - used);
                std::memcpy(m_payload.data() + m_payloadGot, data + used, n);
                m_payloadGot += n;
                used += n;
                if (m_payloadGot == m_payload.size()) finish();
            }
        }
        return m_state;
    }
    // Where the next bytes go, at most `limit` of them: straight into the
    // payload, so that no other copy of it is made.
    unsigned char* next(size_t& room)
    {
        if (m_headerGot < kHeaderSize) {
            room = kHeaderSize - m_headerGot;
            return m_header + m_headerGot;
        }
        room = m_payload.size() - m_payloadGot;
        return m_payload.data() + m_payloadGot;
    }
    // `n` bytes were written where next() said.
    State took(size_t n)
    {
        if (m_headerGot < kHeaderSize) {
            m_headerGot += n;
            if (m_headerGot == kHeaderSize) startPayload();
        } else {
            m_payloadGot += n;
            if (m_payloadGot == m_payload.size()) finish();
        }
        return m_state;
    }
    // The input ended before the message did.
    void ended()
    {
        if (m_state != State::Reading) return;
        refuse(m_headerGot < kHeaderSize ? "Refused a later launch's message: it is not one of ours or incomplete."
                                         : "Refused a later launch's message: it is incomplete or malformed.");
    }

    State state() const { return m_state; }
    const std::string& refusal() const { return m_refusal; }
    Arguments takeArguments() { return std::move(m_arguments); }

private:
    void startPayload()
    {
        if (std::memcmp(m_header, kMagic, sizeof kMagic) != 0) {
            refuse("Refused a later launch's message: it is not one of ours or incomplete.");
            return;
        }
        uint32_t size = getSize(m_header + 4);
        if (size > kMaxPayload) {
            refuse("Refused a later launch's message of " + std::to_string(size) + " bytes: at most " +
                   std::to_string(kMaxPayload) + " are taken.");
            return;
        }
        m_payload = qel::SecureBuffer(size);
        if (size == 0) finish();
    }
    void finish()
    {
        if (!parsePayload(m_payload, m_arguments)) {
            m_arguments.clear();
            refuse("Refused a later launch's message: it is incomplete or malformed.");
        } else {
            m_state = State::Complete;
        }
        m_payload.reset();
    }
    void refuse(std::string why)
    {
        m_state = State::Refused;
        m_refusal = std::move(why);
        m_payload.reset();
    }

    State m_state = State::Reading;
    unsigned char m_header[kHeaderSize] = {};
    size_t m_headerGot = 0;
    qel::SecureBuffer m_payload;
    size_t m_payloadGot = 0;
    Arguments m_arguments;
    std::string m_refusal;
};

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

// Whether the process at the other end runs as this user; `pid` tells which
// process it is, for the records.
bool peerIsThisUser(int fd, pid_t* pid = nullptr)
{
    struct ucred cred{};
    socklen_t size = sizeof cred;
    bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred;
    if (pid) *pid = known ? cred.pid : 0;
    return known && cred.uid == ::geteuid();
}

// ---------------------------------------------------------------- the listener

// One later launch being served. Its whole message must arrive by its
// deadline.
struct Connection {
    int fd = -1;
    pid_t pid = 0;  // the launch's process, for the records
    Clock::time_point deadline;
    MessageReader reader;

    std::string sender() const { return " Sender: process " + std::to_string(pid) + "."; }
};

// Reads what the socket has; true when the connection is done with (its
// message complete, refused, or cut off).
bool readSome(Connection& c)
{
    for (;;) {
        size_t room = 0;
        unsigned char* at = c.reader.next(room);
        ssize_t n = ::recv(c.fd, at, room, MSG_DONTWAIT);
        if (n > 0) {
            if (c.reader.took(static_cast<size_t>(n)) != MessageReader::State::Reading) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        c.reader.ended();  // the end of its input, or an error
        return true;
    }
}

// The listener's side of the agreement: the message is acted on only when
// its answer reached the launch. A launch that gave up has shut its side for
// reading (or closed it), and then the answer fails, atomically with respect
// to the launch's shutdown, so the launch and the listener never disagree.
//
// The delivery is queued before the answer and waits for the listener's
// verdict when it runs: a launch that learnt that its message was taken can
// count on the delivery being queued already, ahead of whatever the client's
// UI thread is given after that (its next idle, its exit).
void answerAndDeliver(Connection& c)
{
    enum Verdict : int { kUndecided, kDeliver, kDrop };
    auto verdict = std::make_shared<std::atomic<int>>(kUndecided);
    WindowsMessageQueueHelper::dispatchForExecutionTr1(
        [arguments = c.reader.takeArguments(), verdict] {
            // The listener decides right after its answer, which never blocks.
            verdict->wait(kUndecided);
            if (verdict->load() == kDeliver) deliverArgumentsNow(arguments);
        });
    ssize_t sent;
    do {
        sent = ::send(c.fd, &kTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    verdict->store(sent == 1 ? kDeliver : kDrop);
    verdict->notify_all();
    if (sent != 1)
        logAt(2, __LINE__, kListen,
              "A later launch gave up before its message was taken; nothing of it is delivered." + c.sender());
}

void finishConnection(Connection& c)
{
    if (c.reader.state() == MessageReader::State::Complete) answerAndDeliver(c);
    else logAt(2, __LINE__, kListen, c.reader.refusal() + c.sender());
    closeFd(c.fd);
}

void acceptConnection(int listenFd, std::vector<Connection>& connections, std::chrono::milliseconds limit,
                      Clock::time_point& pausedUntil)
{
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            logAt(2, __LINE__, kListen,
                  std::string("Cannot take a later launch's connection now: ") + std::strerror(errno));
            pausedUntil = Clock::now() + kAcceptPause;
        }
        return;  // EAGAIN, ECONNABORTED, EINTR: nothing to take
    }
    pid_t pid = 0;
    if (!peerIsThisUser(fd, &pid)) {
        logAt(2, __LINE__, kListen,
              "Refused a connection from a process of another user. Sender: process " + std::to_string(pid) + ".");
        ::close(fd);
        return;
    }
    if (connections.size() >= kMaxConnections) {
        logAt(2, __LINE__, kListen,
              "Refused a later launch's connection: " + std::to_string(kMaxConnections) +
                  " connections are being served already. Sender: process " + std::to_string(pid) + ".");
        ::close(fd);
        return;
    }
    Connection c;
    c.fd = fd;
    c.pid = pid;
    c.deadline = Clock::now() + limit;
    connections.push_back(std::move(c));
}

// Ends the listener: nothing listens any more. When nobody stopped it (the
// socket failed), the place is given up for the next launch.
void endListener(int listenFd, int wakeFd, const std::string& why)
{
    Instance& state = instance();
    LockGuard lock(state.mutex);
    if (!why.empty() && state.listening) {
        logAt(2, __LINE__, kListen, "Stopped listening for later launches: " + why);
        state.listening = false;
        ::unlinkat(state.dirFd, kSocketName, 0);
        closeFd(state.lockFd);
        closeFd(state.dirFd);
        closeFd(state.wakeFd);
    }
    ::close(listenFd);
    ::close(wakeFd);
    --state.listeners;
    state.listenerEnded.notify_all();
}

// Serves every connection at once: one poll over the wake-up pipe, the
// listening socket and the connections, each with its own deadline. No call
// in the loop blocks, so a stop is served at once.
void listenLoop(int listenFd, int wakeFd, std::chrono::milliseconds limit)
{
    ThreadHelper::nameThisThread("ombrix-listener");
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    Clock::time_point pausedUntil{};
    std::string failure;
    try {
        for (;;) {
            Clock::time_point now = Clock::now();
            for (auto it = connections.begin(); it != connections.end();) {
                if (now < it->deadline) {
                    ++it;
                    continue;
                }
                // The last of what was sent may be there still.
                if (!readSome(*it)) {
                    logAt(2, __LINE__, kListen,
                          "Refused a later launch's message: it did not arrive within " +
                              std::to_string(limit.count()) + " ms." + it->sender());
                    closeFd(it->fd);
                } else {
                    finishConnection(*it);
                }
                it = connections.erase(it);
            }
            Clock::time_point wakeAt = now + std::chrono::hours(1);
            for (const auto& c : connections) wakeAt = std::min(wakeAt, c.deadline);
            bool accepting = now >= pausedUntil;
            if (!accepting) wakeAt = std::min(wakeAt, pausedUntil);

            fds.clear();
            fds.push_back({wakeFd, POLLIN, 0});
            fds.push_back({accepting ? listenFd : -1, POLLIN, 0});
            for (const auto& c : connections) fds.push_back({c.fd, POLLIN, 0});
            int ready = ::poll(fds.data(), fds.size(), msUntil(wakeAt));
            if (ready < 0) {
                if (errno == EINTR) continue;
                failure = std::strerror(errno);
                break;
            }
            if (fds[0].revents != 0) break;  // stopListening
            // Connections in the order they came, so that messages complete in
            // one pass are delivered in that order.
            for (size_t i = 0; i < connections.size(); ++i)
                if (fds[i + 2].revents != 0 && readSome(connections[i])) finishConnection(connections[i]);
            connections.erase(std::remove_if(connections.begin(), connections.end(),
                                             [](const Connection& c) { return c.fd < 0; }),
                              connections.end());
            if (fds[1].revents & (POLLERR | POLLNVAL)) {
                failure = "the socket failed";
                break;
            }
            if (fds[1].revents & POLLIN) acceptConnection(listenFd, connections, limit, pausedUntil);
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Launches still waiting get no answer: they give up, and nothing of
    // theirs is delivered.
    for (auto& c : connections) closeFd(c.fd);
    endListener(listenFd, wakeFd, failure);
}

// Called with the set-up lock and the instance lock held: this process is the
// running client. False when it cannot listen (the instance lock is then given up).
bool startListening(const std::string& folder, int dirFd, int lockFd)
{
    sockaddr_un address;
    if (!socketAddress(folder, dirFd, address)) {
        logAt(2, __LINE__, kForward, "The private folder's path is too long for the client's socket.");
        return false;
    }
    ::unlinkat(dirFd, kSocketName, 0);  // left by a client that ended without cleaning up
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int wake[2] = {-1, -1};
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, kBacklog) != 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        logAt(2, __LINE__, kForward,
              std::string("Cannot listen for later launches of the client: ") + std::strerror(errno));
        if (fd >= 0) ::close(fd);
        ::unlinkat(dirFd, kSocketName, 0);
        return false;
    }
    std::chrono::milliseconds limit = deadline();
    Instance& state = instance();
    int readEnd = wake[0];
    std::shared_ptr<void> previous;  // a listener that ended on its own; joined outside the lock
    std::string failed;
    {
        // The thread is made under the lock, so that a stop finds its handle;
        // it takes the lock itself only when it ends.
        LockGuard lock(state.mutex);
        state.listening = true;
        state.wakeFd = wake[1];
        state.lockFd = lockFd;
        state.dirFd = dirFd;
        ++state.listeners;
        previous = std::move(state.listenerThread);
        try {
            state.listenerThread =
                ThreadHelper::executeOnNewThreadTr1([fd, readEnd, limit] { listenLoop(fd, readEnd, limit); }, false)
                    .thread;
        } catch (const std::exception& e) {
            failed = std::string("no thread for the listener: ") + e.what();
        }
    }
    previous.reset();
    if (!failed.empty()) endListener(fd, readEnd, failed);
    return true;
}

// The whole message, or false when the command line is too long to forward.
bool buildMessage(int argc, const char* const* argv, qel::SecureBuffer& message, uint32_t& count, size_t& size)
{
    count = argc > 1 ? static_cast<uint32_t>(argc - 1) : 0;
    size = 4;
    for (uint32_t i = 0; i < count; ++i) size += 4 + (argv[i + 1] ? std::strlen(argv[i + 1]) : 0);
    if (count > kMaxArguments || size > kMaxPayload) return false;
    message = qel::SecureBuffer(kHeaderSize + size);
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
    return true;
}

// Waits for `events` on `fd` until `until`; false when the time is up.
bool waitFor(int fd, short events, Clock::time_point until)
{
    for (;;) {
        pollfd p{fd, events, 0};
        int ready = ::poll(&p, 1, msUntil(until));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Hands the arguments to the running client, whose instance lock is held.
ForwardOutcome sendArguments(const std::string& folder, int dirFd, int argc, const char* const* argv)
{
    qel::SecureBuffer message;
    uint32_t count = 0;
    size_t size = 0;
    if (!buildMessage(argc, argv, message, count, size)) {
        logAt(2, __LINE__, kForward,
              "The command line is too long to hand to the running client: " + std::to_string(count) +
                  " arguments in " + std::to_string(size) + " bytes, where at most " +
                  std::to_string(kMaxArguments) + " arguments in " + std::to_string(kMaxPayload) +
                  " bytes are taken.");
        return ForwardOutcome::NotTaken;
    }
    sockaddr_un address;
    if (!socketAddress(folder, dirFd, address)) {
        logAt(2, __LINE__, kForward, "The private folder's path is too long for the client's socket.");
        return ForwardOutcome::NotTaken;
    }
    std::chrono::milliseconds limit = deadline();
    Clock::time_point until = Clock::now() + limit;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        logAt(2, __LINE__, kForward, std::string("Cannot reach the running client: ") + std::strerror(errno));
        return ForwardOutcome::NotTaken;
    }
    // A full backlog answers EAGAIN at once; the client takes connections as
    // they come, so a little later there is room.
    int connected;
    while ((connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           (errno == EAGAIN || errno == EINTR) && Clock::now() < until) {
        pollfd none{-1, 0, 0};
        ::poll(&none, 1, std::min(10, msUntil(until)));
    }
    ForwardOutcome outcome = ForwardOutcome::NotTaken;
    if (connected != 0) {
        logAt(2, __LINE__, kForward, std::string("Cannot reach the running client: ") + std::strerror(errno));
    } else if (!peerIsThisUser(fd)) {
        logAt(2, __LINE__, kForward, "The client's socket belongs to a process of another user.");
    } else {
        size_t done = 0;
        bool failed = false;
        while (done < message.size() && !failed) {
            if (!waitFor(fd, POLLOUT, until)) break;
            ssize_t n = ::send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) done += static_cast<size_t>(n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN) failed = true;
        }
        unsigned char answer = 0;
        ssize_t got = -1;
        bool timedOut = !failed && done < message.size();
        while (!failed && !timedOut) {
            if (!waitFor(fd, POLLIN, until)) {
                timedOut = true;
            } else if ((got = ::recv(fd, &answer, 1, MSG_DONTWAIT)) >= 0) {
                break;
            } else if (errno != EINTR && errno != EAGAIN) {
                failed = true;
            }
        }
        if (timedOut) {
            // Giving up: once this side is shut for reading, the client's
            // answer can no longer arrive, and without it the client acts on
            // nothing. An answer that came just before is still read.
            ::shutdown(fd, SHUT_RD);
            got = ::recv(fd, &answer, 1, MSG_DONTWAIT);
            if (got != 1)
                logAt(2, __LINE__, kForward,
                      "The running client did not take the command line within " + std::to_string(limit.count()) +
                          " ms; it acts on none of it.");
        }
        if (got == 1 && answer == kTaken) outcome = ForwardOutcome::Forwarded;
        else if (!timedOut)
            logAt(2, __LINE__, kForward, "The running client refused the command line.");
    }
    ::close(fd);
    return outcome;
}

}  // namespace

void CommandLineHelper::listenForCommandLineParameter(std::weak_ptr<CommandLineObserver> observer,
                                                      const std::wstring& parameter)
{
    std::vector<qel::SecureString> ownValues;
    {
        Registry& r = registry();
        LockGuard lock(r.mutex);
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
    LockGuard lock(r.mutex);
    std::vector<Registration> live;
    for (auto& reg : r.entries)
        if (!reg.observer.expired()) live.push_back(reg);
    return live;
}

void CommandLineHelper::setProcessArguments(int argc, const char* const* argv)
{
    Arguments arguments = encryptArguments(argc, argv);
    Registry& r = registry();
    LockGuard lock(r.mutex);
    r.ownArguments = std::move(arguments);
}

void CommandLineHelper::deliver(const std::wstring& parameter, const qel::SecureString& value)
{
    WindowsMessageQueueHelper::dispatchForExecutionTr1([parameter, value] { deliverNow(parameter, value); });
}

ForwardOutcome CommandLineHelper::forwardToRunningInstance(int argc, const char* const* argv)
{
    static Lock oneAtATime;
    LockGuard guard(oneAtATime);
    {
        Instance& state = instance();
        LockGuard lock(state.mutex);
        if (state.listening) return ForwardOutcome::NoRunningClient;  // this process is the running client
    }
    std::string folder = toNarrowPath(FileUtils::getUserTempDirectory());
    if (folder.empty()) return ForwardOutcome::NoRunningClient;  // refused and logged by getUserTempDirectory
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int setUpFd = dirFd >= 0 ? openLockFile(dirFd, kSetUpLockName) : -1;
    int lockFd = setUpFd >= 0 ? openLockFile(dirFd, kInstanceLockName) : -1;
    if (lockFd < 0) {
        logAt(2, __LINE__, kForward,
              "Cannot open the client's lock files in the private folder; not listening for later launches.");
        closeFd(setUpFd);
        closeFd(dirFd);
        return ForwardOutcome::NoRunningClient;
    }
    while (::flock(setUpFd, LOCK_EX) != 0 && errno == EINTR) {
    }
    ForwardOutcome outcome = ForwardOutcome::NoRunningClient;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
        if (startListening(folder, dirFd, lockFd)) {
            lockFd = -1;  // held from now on, with the folder
            dirFd = -1;
        }
    } else {
        outcome = sendArguments(folder, dirFd, argc, argv);
        if (outcome == ForwardOutcome::NotTaken)
            logAt(2, __LINE__, kForward,
                  "A client of this user runs but did not take the command line; this launch must not start a "
                  "second one.");
    }
    closeFd(lockFd);
    closeFd(setUpFd);
    closeFd(dirFd);
    return outcome;
}

void CommandLineHelper::stopListening()
{
    // One stop at a time, so that a second caller returns only once the
    // first has joined the thread.
    static Lock oneAtATime;
    LockGuard one(oneAtATime);
    Instance& state = instance();
    UniqueLock lock(state.mutex);
    if (state.listening) {
        state.listening = false;
        ::unlinkat(state.dirFd, kSocketName, 0);
        closeFd(state.lockFd);
        closeFd(state.dirFd);
        // Ends the listener thread's poll; the thread closes the sockets.
        static const char stop = 0;
        ssize_t n = ::write(state.wakeFd, &stop, 1);
        (void)n;
        closeFd(state.wakeFd);
    }
    // Nothing in the listener's loop blocks, so it ends as soon as it sees the stop.
    while (state.listeners != 0) state.listenerEnded.wait(lock);
    std::shared_ptr<void> thread = std::move(state.listenerThread);
    lock.unlock();
    thread.reset();  // joins it
}

void CommandLineHelper::setDeadline(std::chrono::milliseconds deadline) { g_deadlineOverride.store(deadline.count()); }

bool CommandLineHelper::readMessage(const unsigned char* data, size_t size, size_t piece, Arguments& arguments,
                                    std::string& refusal)
{
    MessageReader reader;
    size_t at = 0;
    if (piece == 0) piece = size;
    while (reader.state() == MessageReader::State::Reading && at < size) {
        size_t used = 0;
        reader.feed(data + at, std::min(piece, size - at), used);
        at += used;
    }
    reader.ended();
    if (reader.state() != MessageReader::State::Complete) {
        refusal = reader.refusal();
        return false;
    }
    arguments = reader.takeArguments();
    return true;
}

std::vector<qel::SecureString> CommandLineHelper::parameterValues(const Arguments& arguments,
                                                                 const std::wstring& parameter)
{
    return valuesOf(arguments, parameter);
}

}  // namespace orvaneutils
