// The demo host: a small client executable. It owns the UI thread, starts the
// library with the sample configuration and rules, chooses the product mode
// so that the non-core plug-ins start, tells them of the login, lets the
// toolbar traffic settle, and then ends the way a client does: it asks the
// library for an exit, which logs the plug-ins out and destroys them one per
// UI task, sends its destroy-complete notice once that is done, serves the UI
// loop until the library posts quit, and only then lets go of the library.
//
//   ombrix-demo [--help] [-URI <uri>] [plugins.xml [uirules.xml]]
//
// Without arguments it reads config/plugins.xml and config/uirules.xml beside
// the executable. It ends with status 0 after a clean run, 1 when the
// configuration could not be read or the run did not end cleanly, and 2 for a
// wrong command line. Unless OMBRIX_LOG_LEVELS or OMBRIX_LOG_FILE says
// otherwise, only the library's warnings and errors (levels 1 to 3) are
// written, to stderr. It runs once per user: a launch while another demo runs
// hands its arguments (a "-URI" among them) to that one and ends; when that
// one does not take them (too long, or no answer in time) it says so in one
// line on stderr and ends with status 2. A "-URI" given at start reaches the
// plug-ins as a default action after the login.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ombrix-host/iombrixconfig.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/ombrix.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "ombrix/iombrix.h"
#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

using orvaneutils::WindowsMessageQueueHelper;

namespace {

// The runtime ends at a destroy-complete notice that finds the shutdown
// worked off (no plug-in left to shut down, no event waiting), so the host
// sends its own notice only then. Checked once per UI task.
void sendDestroyCompleteWhenWorkedOff(Ombrix* host)
{
    WindowsMessageQueueHelper::dispatchForExecutionTr1([host] {
        if (host->container()->isCurrentlyLoggingOut() || host->dispatcher()->pendingEventCount() > 0) {
            sendDestroyCompleteWhenWorkedOff(host);
            return;
        }
        std::printf("[demo] every plug-in is shut down; sending the host's destroy-complete notice\n");
        std::fflush(stdout);
        if (CComPtr<IOmbrix> runtime = host->getIOmbrix()) runtime->destroyComplete();
    });
}

void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: ombrix-demo [--help] [-URI <uri>] [plugins.xml [uirules.xml]]\n"
                 "  Starts the sample plug-ins with the plug-in configuration and UI rules given\n"
                 "  (config/plugins.xml and config/uirules.xml beside the program by default),\n"
                 "  logs them in, lets them work, and ends through the library's exit.\n"
                 "  -URI <uri>   hand a link to the plug-ins as a default action after the login\n"
                 "               (ombrix-demo -URI tel:5550100); while a demo runs, a second\n"
                 "               launch hands its link to that one and ends\n"
                 "  OMBRIX_LOG_LEVELS='*=6' shows every record of the library (default here: 3),\n"
                 "  OMBRIX_LOG_FILE=<file> sends the records to that file.\n"
                 "Exit status: 0 clean run, 1 configuration unreadable or unclean end, 2 usage.\n");
}

// Which plug-in each ID stands for: the top byte of every object ID a plug-in
// hands to another one is its owner's ID.
void describePlugins(IOmbrixConfig& config)
{
    std::vector<std::pair<uint32_t, std::string>> plugins;
    auto add = [&](const OrvanePluginList& list, const char* kind) {
        if (!list) return;
        for (const auto& entry : *list)
            if (entry) plugins.emplace_back(entry->pluginID, orvaneutils::toString(entry->name) + " (" + kind + ")");
    };
    add(config.getCorePlugins(), "core: created at start-up");
    add(config.getAllPlugins(), "of a product mode: created when its mode starts");
    std::sort(plugins.begin(), plugins.end());
    std::printf("[demo] the plug-ins and their IDs:\n");
    for (const auto& [id, text] : plugins) std::printf("[demo]   %u = %s\n", id, text.c_str());
    std::printf("[demo] an object ID such as 02000001 carries its owner's plug-in ID in the top byte (02: plug-in 2)\n"
                "[demo] and the owner's own number in the low 24 bits (000001: its object 1): the library sets the\n"
                "[demo] top byte when the owner hands the ID on, and calls about the object go back to the owner\n");
}

// What the sample UI rules do to the toolbar calls that follow.
void describeRules(IOmbrixConfig& config)
{
    auto conditions = config.getConditionMethodMap();
    size_t count = 0;
    if (conditions)
        for (const auto& [method, list] : *conditions) count += list.size();
    std::printf("[demo] %zu UI rule(s) read; the sample ones act on addToolbarButton: a button asked for the\n"
                "[demo] conversation toolbar goes to every toolbar (toolbar -1) at position 0, and the legacy\n"
                "[demo] print button is dropped before any plug-in sees it\n",
                count);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-URI") {
            if (i + 1 >= argc) {
                usage(stderr);
                return 2;
            }
            ++i;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "ombrix-demo: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (!std::getenv("OMBRIX_LOG_LEVELS") && !std::getenv("OMBRIX_LOG_FILE")) qel::setLogLevels("*=3");

    using orvaneutils::ForwardOutcome;
    switch (orvaneutils::CommandLineHelper::forwardToRunningInstance(argc, argv).kind()) {
    case ForwardOutcome::Forwarded:
        std::printf("[demo] handed the command line to the demo that is running\n");
        return 0;
    case ForwardOutcome::NotTaken:
        // A second client beside the running one would act on the same
        // activations twice: say so and end.
        std::fprintf(stderr, "ombrix-demo: a demo of this user is running but did not take this command line\n");
        return 2;
    case ForwardOutcome::NoRunningClient:
        break;
    }
    orvaneutils::CommandLineHelper::setProcessArguments(argc, argv);
    std::vector<std::string> files;  // the arguments other than "-URI <uri>"
    bool uri = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-URI") {
            uri = true;
            ++i;
        } else {
            files.push_back(argv[i]);
        }
    }

    std::wstring dir = orvaneutils::FileUtils::getExecutableDirectory();
    std::wstring config = files.size() > 0 ? orvaneutils::toWidePath(files[0]) : dir + L"config/plugins.xml";
    std::wstring rules = files.size() > 1 ? orvaneutils::toWidePath(files[1]) : dir + L"config/uirules.xml";

    WindowsMessageQueueHelper::initialize();
    orvaneutils::ensureAlternateSignalStack();

    std::printf("[demo] starting the library with %s\n", orvaneutils::toNarrowPath(config).c_str());
    std::fflush(stdout);
    Ombrix* host = initializeAndStartOmbrix(config, rules, 0);
    if (!host->pluginConfigurationRead()) {
        // The library starts all the same, with no plug-in: nothing to show.
        std::fprintf(stderr, "ombrix-demo: the plug-in configuration %s could not be read (the log says why)\n",
                     orvaneutils::toNarrowPath(config).c_str());
        unInitializeOmbrix(host);
        WindowsMessageQueueHelper::uninitialize();
        return 1;
    }
    if (!host->uiRulesRead())
        std::printf("[demo] the UI rules %s could not be read; the calls go as they are made\n",
                    orvaneutils::toNarrowPath(rules).c_str());
    std::printf("[demo] %u core plug-in(s) created\n", host->nrPluginsLoaded());
    if (std::shared_ptr<IOmbrixConfig> read = host->config()) {
        describePlugins(*read);
        if (host->uiRulesRead()) describeRules(*read);
    }
    if (uri)
        std::printf("[demo] the -URI link reaches the plug-ins as a default action after the login;\n"
                    "[demo] the first that handles it ends the search (look for \"default action\" below)\n");

    {
        CComPtr<IOmbrix> runtime = host->getIOmbrix();
        if (runtime) {
            runtime->setProductMode(L"Standard");
            std::printf("[demo] product mode \"%s\": starting its plug-ins\n",
                        orvaneutils::toString(runtime->getProductMode()).c_str());
            std::fflush(stdout);
            runtime->startNonCorePluginsForMode();
            runtime->notifyLogin();
        }
    }

    bool idle = WindowsMessageQueueHelper::runUntilIdle(std::chrono::seconds(10));
    std::printf("[demo] %u plug-in(s) running; the UI loop is %s\n", host->nrPluginsLoaded(), idle ? "idle" : "busy");
    std::fflush(stdout);

    int exitCode = 1;
    if (CComPtr<IOmbrix> runtime = host->getIOmbrix()) {
        std::printf("[demo] asking for an exit\n");
        std::fflush(stdout);
        runtime->requestShutdown(false);
        runtime.Release();
        sendDestroyCompleteWhenWorkedOff(host);
        exitCode = WindowsMessageQueueHelper::run();
        std::printf("[demo] the UI loop ended with %d; %u plug-in(s) left\n", exitCode, host->nrPluginsLoaded());
        std::fflush(stdout);
    }

    unInitializeOmbrix(host);
    WindowsMessageQueueHelper::uninitialize();
    std::printf("[demo] done\n");
    return idle && exitCode == 0 ? 0 : 1;
}
