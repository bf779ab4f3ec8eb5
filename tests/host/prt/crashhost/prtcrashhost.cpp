// A client that starts the library through the production export, as the
// client's executable does, so that the tests see what a crash meets from the
// first plug-in on. The tests run it as a child process beside the stand-in
// tool.
//
//   prt-crashhost start <plugins.xml> <uirules.xml>
//       Starts the library and serves the UI loop until it is idle; a core
//       plug-in (OMBRIX_TEST_CRASH_AT) may crash meanwhile. Exit code 3 when
//       nothing crashed.
//   prt-crashhost two-hosts <plugins.xml> <uirules.xml>
//       Starts a first host object, marks it as shutting down silently,
//       destroys it, starts a second one that is signing out, and crashes on a
//       worker thread under the second.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ombrix-host/ombrix.h"
#include "impl/prt/orvaneprt.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

using orvaneutils::WindowsMessageQueueHelper;

namespace {

volatile uintptr_t g_unmappedAddress = 8;

[[noreturn]] void fault()
{
    *reinterpret_cast<volatile int*>(g_unmappedAddress) = 1;
    std::abort();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    std::string scenario = argv[1];
    std::wstring config = orvaneutils::toWideString(argv[2]);
    std::wstring rules = orvaneutils::toWideString(argv[3]);

    WindowsMessageQueueHelper::initialize();
    if (scenario == "start") {
        Ombrix* host = initializeAndStartOmbrix(config, rules, 0);
        WindowsMessageQueueHelper::runUntilIdle(std::chrono::seconds(20));
        unInitializeOmbrix(host);
        return 3;
    }
    if (scenario == "two-hosts") {
        Ombrix* first = initializeAndStartOmbrix(config, rules, 0);
        WindowsMessageQueueHelper::runUntilIdle(std::chrono::seconds(20));
        first->prt()->setExit(true);
        first->prt()->setSuppress(true);
        unInitializeOmbrix(first);

        Ombrix* second = initializeAndStartOmbrix(config, rules, 0);
        WindowsMessageQueueHelper::runUntilIdle(std::chrono::seconds(20));
        second->prt()->setSignOut(true);
        auto worker = orvaneutils::ThreadHelper::executeOnNewThreadTr1([] { fault(); }, false);
        worker.thread.reset();  // joins; the crash ends the process first
        unInitializeOmbrix(second);
        return 3;
    }
    return 2;
}
