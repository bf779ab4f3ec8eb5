// The demo host: a small client executable. It owns the UI thread, starts the
// library with the sample configuration and rules, chooses the product mode
// so that the non-core plug-ins start, serves the UI loop, and ends.
//
//   ombrix-demo [plugins.xml [uirules.xml]]
//
// Without arguments it reads config/plugins.xml and config/uirules.xml beside
// the executable.
#include <chrono>
#include <cstdio>
#include <string>

#include "impl/ombrix.h"
#include "ombrix/iombrix.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using orvaneutils::WindowsMessageQueueHelper;

int main(int argc, char** argv)
{
    std::wstring dir = orvaneutils::FileUtils::getExecutableDirectory();
    std::wstring config = argc > 1 ? orvaneutils::toWideString(argv[1]) : dir + L"config/plugins.xml";
    std::wstring rules = argc > 2 ? orvaneutils::toWideString(argv[2]) : dir + L"config/uirules.xml";

    WindowsMessageQueueHelper::initialize();
    orvaneutils::ensureAlternateSignalStack();

    std::printf("[demo] starting the library with %s\n", orvaneutils::toString(config).c_str());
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
        }
    }

    bool idle = WindowsMessageQueueHelper::runUntilIdle(std::chrono::seconds(10));
    std::printf("[demo] %u plug-in(s) running; the UI loop is %s\n", host->nrPluginsLoaded(), idle ? "idle" : "busy");
    std::fflush(stdout);

    unInitializeOmbrix(host);
    WindowsMessageQueueHelper::uninitialize();
    std::printf("[demo] done\n");
    return idle ? 0 : 1;
}
