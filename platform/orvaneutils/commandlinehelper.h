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
// its own. Both ends check that the peer runs as the same user (SO_PEERCRED);
// a message is bounded in size and count of arguments and must arrive within
// a few seconds; anything else is refused with a level-2 record of the logger
// "orvaneutils-CommandLine". A lock file held for the life of the running
// client tells later launches that it is there; it goes with the process, so
// a crashed client leaves nothing that stops the next one.
//
// All functions may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform_export.h"

namespace qel {
class SecureString;
}

namespace orvaneutils {

class CommandLineObserver;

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

    // For a client that runs once per user: true when a client of the same
    // user already runs and has taken these arguments (argv as main()
    // received it); the caller should then end. False otherwise: this process
    // is now the running client and listens for later launches (or, when that
    // cannot be set up, runs on without listening, which is logged). Blocks
    // for at most a few seconds.
    static bool forwardToRunningInstance(int argc, const char* const* argv);

    // Stops listening for later launches and gives up the running client's
    // place, so that a launch from now on starts a client of its own (a
    // relaunch of the client calls it before it starts the new process).
    // Returns once the listener thread has ended (a connection it is serving
    // ends within its time-out). Any thread.
    static void stopListening();

    // Posts the delivery of one value of `parameter` to the UI thread, as a
    // later launch's value is delivered.
    static void deliver(const std::wstring& parameter, const qel::SecureString& value);
};

}  // namespace orvaneutils
