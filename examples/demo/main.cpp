// The demo host: a small client executable. It owns the UI thread, starts the
// library with the sample configuration and rules, chooses the product mode
// so that the non-core plug-ins start, tells them of the login, lets the
// toolbar traffic settle, and then ends the way a client does: it asks the
// library for an exit, which logs the plug-ins out and destroys them one per
// UI task, sends its destroy-complete notice once that is done, serves the UI
// loop until the library posts quit, and only then lets go of the library.
//
//   ombrix-demo [-URI <uri>] [plugins.xml [uirules.xml]]
//
// Without arguments it reads config/plugins.xml and config/uirules.xml beside
// the executable. It runs once per user: a launch while another demo runs
// hands its arguments (a "-URI" among them) to that one and ends; when that
// one does not take them (too long, or no answer in time) it says so in one
// line on stderr and ends with status 2. A "-URI" given at start reaches the
// plug-ins as a default action after the login.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "impl/iplugincontainer.h"
#include "impl/ombrix.h"
#include "impl/plugineventdispatcher.h"
#include "ombrix/iombrix.h"
#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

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

}  // namespace

int main(int argc, char** argv)
{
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
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-URI") ++i;
        else files.push_back(argv[i]);
    }

    std::wstring dir = orvaneutils::FileUtils::getExecutableDirectory();
    std::wstring config = files.size() > 0 ? orvaneutils::toWidePath(files[0]) : dir + L"config/plugins.xml";
    std::wstring rules = files.size() > 1 ? orvaneutils::toWidePath(files[1]) : dir + L"config/uirules.xml";

    WindowsMessageQueueHelper::initialize();
    orvaneutils::ensureAlternateSignalStack();

    std::printf("[demo] starting the library with %s\n", orvaneutils::toNarrowPath(config).c_str());
    std::fflush(stdout);
    Ombrix* host = initializeAndStartOmbrix(config, rules, 0);
    std::printf("[demo] %u core plug-in(s) created\n", host->nrPluginsLoaded());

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
