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
//   login           IOmbrix::notifyLogin
//   broadcast <text>       sendBroadcast from a thread of the host's own
//   delegate <text>        delegateLocal from the host's own code
//   default-action <text>  defaultAction with an empty selection context
//   app-state <n>          appStateChanged
//   shutdown, shutdown-silent, sign-out, relaunch
//                   requestShutdown(false / true), requestSignOut, requestRelaunch
//   relaunch-once <file>   requestRelaunch when <file> does not exist (and
//                   creates it), else requestShutdown(false)
//   destroy-complete       the host's destroy-complete notice, now
//   destroy-complete-when-done
//                   the host's notice once the shutdown has been worked off
//                   (no plug-in left in the shutdown queue, no event waiting);
//                   prints "testhost: destroy-complete sent" when it goes
//   complete-destroy <library>
//                   a recorder that deferred its destruction reports it done
//                   (RecorderCompleteDestroy of that loaded library)
//   run             serve the UI loop until the library posts quit; prints
//                   "run <exit code>"
//   restarts        print how many restarts of the client were requested
//   add-rule <method>  add a rule for <method> to the container's rule maps
//   rules           print the methods of the container's condition map
//   plugin-id <library>    print the ID of the plug-in loaded from that file
// The IOmbrix commands print the HRESULT in hexadecimal ("login 0x0").
//
// Like a client, it runs once per user: a launch while another one of the
// same private folder runs hands its arguments to that one, prints
// "testhost: forwarded" and ends; when that one does not take them, it prints
// one line on stderr and ends with status 2, starting nothing. A
// "-URI <value>" among the commands is such an argument (the value is never
// printed); "wait-stdin" serves the UI loop until a line or the end arrives
// on standard input, so that a test can start a second launch while this one
// listens.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/ombrix.h"
#include "impl/container/ombrixconfig.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "ombrix/iombrix.h"
#include "ombrix/orvaneselectioncontext.h"
#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/systemutils.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using orvaneutils::WindowsMessageQueueHelper;

namespace {

void say(const std::string& line)
{
    std::printf("testhost: %s\n", line.c_str());
    std::fflush(stdout);
}

std::string hresult(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(hr));
    return text;
}

// The host's destroy-complete notice must come after the last shutdown step:
// the runtime exits only when a notice finds the shutdown worked off.
void notifyWhenWorkedOff(Ombrix* host)
{
    WindowsMessageQueueHelper::dispatchForExecutionTr1([host] {
        if (host->container()->isCurrentlyLoggingOut() || host->dispatcher()->pendingEventCount() > 0) {
            notifyWhenWorkedOff(host);
            return;
        }
        if (CComPtr<IOmbrix> runtime = host->getIOmbrix()) runtime->destroyComplete();
        say("destroy-complete sent");
    });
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
    std::wstring config = orvaneutils::toWidePath(argv[i]);
    std::wstring rules = orvaneutils::toWidePath(argv[i + 1]);
    std::vector<std::string> commands(argv + i + 2, argv + argc);

    std::thread([watchdogSeconds] {
        std::this_thread::sleep_for(std::chrono::seconds(watchdogSeconds));
        std::fprintf(stderr, "testhost: watchdog: the run took longer than %d s\n", watchdogSeconds);
        std::fflush(nullptr);
        _exit(124);
    }).detach();

    using orvaneutils::ForwardOutcome;
    switch (orvaneutils::CommandLineHelper::forwardToRunningInstance(argc, argv).kind()) {
    case ForwardOutcome::Forwarded:
        say("forwarded");
        return 0;
    case ForwardOutcome::NotTaken:
        std::fprintf(stderr, "ombrix-testhost: a test host of this user is running but did not take this command line\n");
        return 2;
    case ForwardOutcome::NoRunningClient:
        break;
    }
    orvaneutils::CommandLineHelper::setProcessArguments(argc, argv);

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
        } else if (command == "login") {
            say("login " + hresult(runtime ? runtime->notifyLogin() : E_FAIL));
        } else if (command == "broadcast" && c + 1 < commands.size()) {
            std::wstring text = orvaneutils::toWideString(commands[++c]);
            HRESULT hr = E_FAIL;
            std::thread([&] { hr = runtime ? runtime->sendBroadcast(text.c_str()) : E_FAIL; }).join();
            say("broadcast " + hresult(hr));
        } else if (command == "delegate" && c + 1 < commands.size()) {
            std::wstring text = orvaneutils::toWideString(commands[++c]);
            say("delegate " + hresult(runtime ? runtime->delegateLocal(text.c_str(), 1, 2) : E_FAIL));
        } else if (command == "default-action" && c + 1 < commands.size()) {
            std::wstring text = orvaneutils::toWideString(commands[++c]);
            HRESULT hr = runtime ? runtime->defaultAction(std::make_shared<OrvaneSelectionContextStruct>(), text.c_str())
                                 : E_FAIL;
            say("default-action " + hresult(hr));
        } else if (command == "app-state" && c + 1 < commands.size()) {
            int32_t state = std::atoi(commands[++c].c_str());
            say("app-state " + hresult(runtime ? runtime->appStateChanged(state) : E_FAIL));
        } else if (command == "shutdown" || command == "shutdown-silent") {
            say(command + " " + hresult(runtime ? runtime->requestShutdown(command == "shutdown-silent") : E_FAIL));
        } else if (command == "sign-out") {
            say("sign-out " + hresult(runtime ? runtime->requestSignOut() : E_FAIL));
        } else if (command == "relaunch") {
            say("relaunch " + hresult(runtime ? runtime->requestRelaunch() : E_FAIL));
        } else if (command == "relaunch-once" && c + 1 < commands.size()) {
            const std::string& marker = commands[++c];
            struct stat st{};
            if (::stat(marker.c_str(), &st) != 0) {
                std::FILE* f = std::fopen(marker.c_str(), "w");
                if (f) std::fclose(f);
                say("relaunch-once relaunch " + hresult(runtime ? runtime->requestRelaunch() : E_FAIL));
            } else {
                say("relaunch-once shutdown " + hresult(runtime ? runtime->requestShutdown(false) : E_FAIL));
            }
        } else if (command == "destroy-complete") {
            say("destroy-complete " + hresult(runtime ? runtime->destroyComplete() : E_FAIL));
        } else if (command == "destroy-complete-when-done") {
            if (host) notifyWhenWorkedOff(host);
            say("destroy-complete-when-done");
        } else if (command == "complete-destroy" && c + 1 < commands.size()) {
            const std::string& library = commands[++c];
            int answer = -1;
            if (void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
                if (auto complete = reinterpret_cast<int (*)()>(::dlsym(handle, "RecorderCompleteDestroy")))
                    answer = complete();
                ::dlclose(handle);
            }
            say("complete-destroy " + std::to_string(answer));
        } else if (command == "run") {
            runtime.Release();
            say("run " + std::to_string(WindowsMessageQueueHelper::run()));
        } else if (command == "restarts") {
            say("restarts " + std::to_string(orvaneutils::SystemUtils::restartRequestCount()));
        } else if (command == "add-rule" && c + 1 < commands.size()) {
            std::wstring method = orvaneutils::toWideString(commands[++c]);
            if (host) {
                if (auto conditions = host->container()->getConditionMethodMap())
                    (*conditions)[method].push_back({{L"added", L"at run time"}});
                if (auto actions = host->container()->getActionMethodMap())
                    (*actions)[method].push_back(makeNoActionPlaceholder());
            }
            say("add-rule " + commands[c]);
        } else if (command == "rules") {
            std::string methods;
            if (host)
                if (auto conditions = host->container()->getConditionMethodMap())
                    for (const auto& [method, list] : *conditions)
                        methods += (methods.empty() ? "" : ",") + orvaneutils::toString(method);
            say("rules " + methods);
        } else if (command == "-URI" && c + 1 < commands.size()) {
            ++c;  // taken by the command-line helper
            say("-URI given");
        } else if (command == "wait-stdin") {
            auto arrived = std::make_shared<std::atomic<bool>>(false);
            std::thread([arrived] {
                char buffer[256];
                while (::read(0, buffer, sizeof buffer) < 0 && errno == EINTR) {
                }
                // Behind every task posted before the line came.
                WindowsMessageQueueHelper::dispatchForExecutionTr1([arrived] { arrived->store(true); });
            }).detach();
            bool got = WindowsMessageQueueHelper::runUntil([&] { return arrived->load(); },
                                                           std::chrono::seconds(watchdogSeconds));
            say(got ? "stdin" : "stdin timeout");
        } else if (command == "plugin-id" && c + 1 < commands.size()) {
            const std::string& library = commands[++c];
            int32_t id = host ? host->container()->getPluginIdByDllName(orvaneutils::toWidePath(library)) : -1;
            say("plugin-id " + std::to_string(id));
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
