// The scriptable test host: a client executable that end-to-end tests drive.
//
//   ombrix-testhost [--watchdog <s>] [--test-start] <plugins.xml> <uirules.xml> [command ...]
//
// It owns the UI thread, starts the library (production start, or with
// --test-start the test-harness export over the same configuration), runs the
// commands in order on the UI thread, and ends. Every command prints one
// "testhost: ..." line. A watchdog ends the process with exit code 124 when
// the run takes longer than allowed, so a hang fails the test instead of
// stalling it.
//
// Commands:
//   mode <name>     set the product mode
//   start-noncore   start the product mode's non-core plug-ins
//   idle            serve the UI loop until no task is left
//   loaded          print how many plug-ins hold a plug-in object
//   uninit          destroy the host object
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "impl/ombrix.h"
#include "impl/ombrixconfig.h"
#include "ombrix/iombrix.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using orvaneutils::WindowsMessageQueueHelper;

namespace {

void say(const std::string& line)
{
    std::printf("testhost: %s\n", line.c_str());
    std::fflush(stdout);
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: ombrix-testhost [--watchdog <s>] [--test-start] <plugins.xml> <uirules.xml> [command ...]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    int watchdogSeconds = 30;
    bool testStart = false;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--watchdog") == 0 && i + 1 < argc) watchdogSeconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--test-start") == 0) testStart = true;
        else usage();
    }
    if (argc - i < 2) usage();
    std::wstring config = orvaneutils::toWideString(argv[i]);
    std::wstring rules = orvaneutils::toWideString(argv[i + 1]);
    std::vector<std::string> commands(argv + i + 2, argv + argc);

    std::thread([watchdogSeconds] {
        std::this_thread::sleep_for(std::chrono::seconds(watchdogSeconds));
        std::fprintf(stderr, "testhost: watchdog: the run took longer than %d s\n", watchdogSeconds);
        std::fflush(nullptr);
        _exit(124);
    }).detach();

    WindowsMessageQueueHelper::initialize();
    orvaneutils::ensureAlternateSignalStack();

    Ombrix* host = nullptr;
    if (testStart) {
        auto loaded = std::make_shared<OmbrixConfig>();
        loaded->loadPluginsFromConfig(config);
        loaded->loadUIRulesFromConfig(rules);
        host = rmq_initializeAndStartOmbrix(0, nullptr, loaded);
    } else {
        host = initializeAndStartOmbrix(config, rules, 0);
    }
    say("started");

    int status = 0;
    for (size_t c = 0; c < commands.size(); ++c) {
        const std::string& command = commands[c];
        CComPtr<IOmbrix> runtime = host ? host->getIOmbrix() : CComPtr<IOmbrix>();
        if (command == "mode" && c + 1 < commands.size()) {
            std::wstring mode = orvaneutils::toWideString(commands[++c]);
            if (runtime) runtime->setProductMode(mode.c_str());
            say("mode " + commands[c]);
        } else if (command == "start-noncore") {
            if (runtime) runtime->startNonCorePluginsForMode();
            say("start-noncore");
        } else if (command == "idle") {
            bool idle = WindowsMessageQueueHelper::runUntilIdle(std::chrono::seconds(watchdogSeconds));
            say(idle ? "idle" : "busy");
            if (!idle) status = 1;
        } else if (command == "loaded") {
            say("loaded " + std::to_string(host ? host->nrPluginsLoaded() : 0));
        } else if (command == "uninit") {
            runtime.Release();
            unInitializeOmbrix(host);
            host = nullptr;
            say("uninit");
        } else {
            say("unknown command " + command);
            status = 2;
        }
    }
    if (host) unInitializeOmbrix(host);
    WindowsMessageQueueHelper::uninitialize();
    say("done");
    return status;
}
