// Command-line parameters ("-URI" and the like) for the observers that listen
// for them, and the single running client per user.
//
// A parameter is a switch followed by its value ("-URI tel:123"). Values
// reach the observers from two places:
// - the process's own command line, which the host application hands over
//   with setProcessArguments: each value of a parameter is delivered once per
//   process, when the first observer registers for that parameter;
// - later launches of the client: a launch calls forwardToRunningInstance
//   before it starts the library; when a client of the same user already
//   runs, its arguments go to that client, whose observers of each parameter
//   hear the values, and the new launch ends.
//
// Delivery is always posted to the UI thread (WindowsMessageQueueHelper) and
// reaches every observer registered for the parameter when the task runs;
// observers that are gone are skipped, and a value nobody listens for is
// dropped. Values stay encrypted (qel::SecureString) from the moment they are
// read until an observer decrypts them; the plain bytes that pass through this
// code are wiped, and no value is ever logged.
//
// Between launches: the running client listens on a Unix socket in the
// per-user private folder (FileUtils::getUserTempDirectory), on a thread of
// its own that serves every connection at once, so that no sender holds up
// another. Both ends check that the peer runs as the same user (SO_PEERCRED);
// a message is bounded in size (64 KiB) and count of arguments (256), and the
// whole of it must arrive within the deadline (5 seconds from the connection,
// however it trickles); anything else is refused with a level-2 record of the
// logger "orvaneutils-CommandLine" and the connection is closed. A lock file
// held for the life of the running client tells later launches that it is
// there; it goes with the process, so a crashed client leaves nothing that
// stops the next one.
//
// A launch and the running client agree on every message: the client acts on
// it only when its answer reaches the launch, and a launch that gives up
// (its own deadline passed) first shuts its side for reading, after which no
// answer can reach it, so a message whose sender has given up is never
// delivered, and one whose answer arrived in time is delivered exactly once.
//
// Test seam: the environment variable OMBRIX_INSTANCE_DEADLINE_MS (10 to
// 60000), read by each call that starts listening or forwards, or
// setDeadline, sets the deadline of both ends in this process, so that tests
// of slow senders need not wait for seconds.
//
// All functions may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform_export.h"

namespace qel {
class SecureString;
}

namespace orvaneutils {

class CommandLineObserver;

// What became of a launch's command line (CommandLineHelper::forwardToRunningInstance).
class ForwardOutcome {
public:
    enum Kind {
        // A running client of this user took it: this launch ends.
        Forwarded,
        // No client of this user runs: this process is the running client
        // now (listening for later launches, or running on without, which is
        // logged), and starts normally.
        NoRunningClient,
        // A client of this user runs but did not take it: the command line is
        // too long to forward, or the client did not answer within the
        // deadline, or refused it. The launch should say so and end with an
        // error, never start a second client beside the running one; the
        // running client has acted on none of it.
        NotTaken,
    };
    ForwardOutcome(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    bool operator==(Kind kind) const { return m_kind == kind; }
    bool operator!=(Kind kind) const { return m_kind != kind; }
    // True for Forwarded only.
    explicit operator bool() const { return m_kind == Forwarded; }

private:
    Kind m_kind;
};

class OMBRIX_PLATFORM_API CommandLineHelper {
public:
    struct Registration {
        std::weak_ptr<CommandLineObserver> observer;
        std::wstring parameter;
    };
    // From now on the observer hears of the parameter while it lives. A second
    // registration of the same observer for the same parameter replaces the
    // first, so it hears each value once. The first registration for a
    // parameter in this process also posts the delivery of that parameter's
    // values from the process's own command line.
    static void listenForCommandLineParameter(std::weak_ptr<CommandLineObserver> observer,
                                              const std::wstring& parameter);
    // The live registrations, for delivery and tests.
    static std::vector<Registration> registrations();

    // The process's own command line, as main() received it (argv[0] is the
    // program and is not read). Call once, before the library starts; a later
    // call replaces the values not yet delivered. The values are encrypted at
    // once; the caller's argv is left as it is.
    static void setProcessArguments(int argc, const char* const* argv);

    // For a client that runs once per user: hands these arguments (argv as
    // main() received it) to the running client of the same user, if there is
    // one; see ForwardOutcome for what the caller does with each answer.
    // Blocks for at most the deadline. A process that listens already is the
    // running client: NoRunningClient.
    static ForwardOutcome forwardToRunningInstance(int argc, const char* const* argv);

    // Stops listening for later launches and gives up the running client's
    // place, so that a launch from now on starts a client of its own (a
    // relaunch of the client calls it before it starts the new process).
    // Returns once the listener thread and every connection it serves have
    // ended; a launch whose message was not answered yet gets no answer and
    // its arguments are not delivered. Any thread; may be called more than
    // once, and when nothing listens.
    static void stopListening();

    // Posts the delivery of one value of `parameter` to the UI thread, as a
    // later launch's value is delivered.
    static void deliver(const std::wstring& parameter, const qel::SecureString& value);

    // Sets the deadline of both ends in this process (see the test seam
    // above), in place of OMBRIX_INSTANCE_DEADLINE_MS; zero goes back to the
    // environment's or the default. Takes effect for the listening and
    // forwarding started from now on.
    static void setDeadline(std::chrono::milliseconds deadline);

    // The listener's reading of a later launch's message, over bytes in
    // memory fed to it in pieces of `piece` bytes (all at once for 0), the way
    // a socket may hand them over: true with the arguments when the bytes
    // begin with one whole message within the bounds (what follows it is not
    // read, as the listener reads no further); false with the refusal's text
    // otherwise. No socket, no delivery, nothing logged: for tests and fuzzing.
    static bool readMessage(const unsigned char* data, size_t size, size_t piece,
                            std::vector<qel::SecureString>& arguments, std::string& refusal);
    // The values that follow `parameter` in an argument list, as delivery
    // picks them out.
    static std::vector<qel::SecureString> parameterValues(const std::vector<qel::SecureString>& arguments,
                                                          const std::wstring& parameter);
};

}  // namespace orvaneutils
