// A client whose main loop is GLib's: the library's tasks are served from a
// g_unix_fd_add source on the UI loop's descriptor, the client's own steps
// are GLib sources of their own, and the loop ends when the library posts
// quit at the end of the shutdown.
#include <glib-unix.h>
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "configwriter.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/ombrix.h"
#include "impl/container/ombrixconfig.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "ombrix/iombrix.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using namespace ombrix_test;
using orvaneutils::WindowsMessageQueueHelper;
using ::testing::ElementsAre;

// Both toolbar plug-ins are configured with this interface, which makes them the two implementers
// that the queued call is expected to reach.
constexpr const char* kToolbarIid = "{DAA0296E-B57E-427C-BC86-352E23D95432}";

// The state that the three GLib callbacks share through their data pointer. It lives on the test's
// stack, and the callbacks run on the thread that runs the loop, so plain fields need no lock.
struct Client {
    GMainLoop* loop = nullptr;
    Ombrix* host = nullptr;
    CComPtr<IOmbrix> runtime;
    bool quitByLibrary = false;
    bool timedOut = false;
    // The client's own steps, one per GLib turn; a step that answers false
    // is asked again on the next turn.
    std::vector<std::function<bool()>> steps;
    // Index of the step to run next; it equals steps.size() once all of them have succeeded.
    size_t next = 0;
};

// Serves the library's ready tasks whenever its descriptor is readable. serveReady() answers true
// once quit has been posted; the source then ends the loop and removes itself.
gboolean serveLibrary(gint, GIOCondition, gpointer data)
{
    auto* client = static_cast<Client*>(data);
    if (!WindowsMessageQueueHelper::serveReady()) return G_SOURCE_CONTINUE;
    client->quitByLibrary = true;
    g_main_loop_quit(client->loop);
    return G_SOURCE_REMOVE;
}

gboolean clientStep(gpointer data)
{
    auto* client = static_cast<Client*>(data);
    if (client->next >= client->steps.size()) return G_SOURCE_REMOVE;
    if (client->steps[client->next]()) ++client->next;
    return G_SOURCE_CONTINUE;
}

// Turns a loop that never receives quit into a failed test instead of a hang.
gboolean watchdog(gpointer data)
{
    auto* client = static_cast<Client*>(data);
    client->timedOut = true;
    g_main_loop_quit(client->loop);
    return G_SOURCE_REMOVE;
}

TEST(GLibMainLoop, ServesTheLibraryFromStartToQuit)
{
    UiLoopScope scope;
    std::string dir = scratchDir();
    Journal journal{dir};
    PluginSpec core(plugins::recorderA, true), sender(plugins::toolbarA, true), receiver(plugins::toolbarB, false);
    sender.iids = {kToolbarIid};
    receiver.iids = {kToolbarIid};
    auto config = std::make_shared<OmbrixConfig>();
    config->loadPluginsFromConfig(orvaneutils::toWideString(writeConfig(dir, {core, sender, receiver})));

    Client client;
    client.loop = g_main_loop_new(nullptr, FALSE);
    client.host = rmq_initializeAndStartOmbrix(0, nullptr, config);
    ASSERT_NE(client.host, nullptr);
    client.runtime = client.host->getIOmbrix();
    auto container = client.host->container();
    auto dispatcher = client.host->dispatcher();
    // The function is looked up in the plug-in's own library, so the calls made through it come
    // from that plug-in's code and not from the test. The type given here must match the exported
    // function.
    auto send = loadedSymbol<void (*)(uint32_t, uint32_t, const wchar_t*, const wchar_t*)>(plugins::toolbarA,
                                                                                           "ToolbarAddButton");
    ASSERT_NE(send, nullptr);
    // Goes into the top byte of the button ID to direct a call: a plug-in ID of 3 would give
    // 0x03000001.
    uint32_t receiverId = static_cast<uint32_t>(
        container->getPluginIdByDllName(orvaneutils::toWideString(plugins::toolbarB)));
    // True once no sign-out is running and no event is queued. Steps poll this instead of waiting,
    // because a step that blocked would also stop the loop that serves the library.
    auto workedOff = [&] { return !container->isCurrentlyLoggingOut() && dispatcher->pendingEventCount() == 0; };

    client.steps = {
        [&] {
            client.runtime->setProductMode(L"full");
            client.runtime->startNonCorePluginsForMode();
            client.runtime->notifyLogin();
            return true;
        },
        [&] {
            // From the sender plug-in's own code: one call directed to the
            // receiver, then one queued for every implementer.
            send((receiverId << 24) | 1, 11, L"main", L"directed");
            send(0xFFFFFFFFu, 12, L"main", L"queued");
            return true;
        },
        [&] {
            // The next step holds back the second login until this sign-out has been worked off.
            client.runtime->requestSignOut();
            return true;
        },
        [&] { return workedOff(); },
        [&] {
            client.runtime->startNonCorePluginsForMode();
            client.runtime->notifyLogin();
            client.runtime->requestShutdown(false);
            return true;
        },
        [&] {
            // destroyComplete() leads to the quit that ends the loop, so it waits until the
            // sign-out and the queued events are done.
            if (!workedOff()) return false;
            client.runtime->destroyComplete();
            return true;
        },
    };
    guint fdSource = g_unix_fd_add(WindowsMessageQueueHelper::readyFd(), G_IO_IN, serveLibrary, &client);
    // Idle sources have a lower priority than descriptor sources, so ready library work is served
    // before the client's next step.
    guint stepSource = g_idle_add(clientStep, &client);
    guint watchdogSource = g_timeout_add_seconds(30, watchdog, &client);
    g_main_loop_run(client.loop);

    EXPECT_FALSE(client.timedOut) << "the loop did not end";
    EXPECT_TRUE(client.quitByLibrary);
    // A quit that came too early would leave steps unrun.
    EXPECT_EQ(client.next, client.steps.size());
    g_source_remove(watchdogSource);
    // After a quit by the library the source has already removed itself, and GLib complains about
    // removing an unknown ID.
    if (!client.quitByLibrary) g_source_remove(fdSource);
    if (client.next < client.steps.size()) g_source_remove(stepSource);

    std::vector<std::string> received;
    for (const auto& e : journal.entries()) {
        EXPECT_TRUE(e.onUiThread) << e.plugin << ":" << e.event;
        // Keeps only the tail of the arguments, from "metadata=" on, which tells the directed call
        // from the queued one.
        if (e.event == "addToolbarButton") received.push_back(e.plugin + " " + e.args.substr(e.args.find("metadata=")));
    }
    // The directed call at once; the queued one later, to both implementers in list order.
    EXPECT_THAT(received, ElementsAre("toolbar_b metadata=directed", "toolbar_a metadata=queued",
                                      "toolbar_b metadata=queued"));
    // One entry for each of the two notifyLogin() calls, before and after the sign-out.
    EXPECT_THAT(journal.sequence("loggedIn"), ElementsAre("recorder_a:loggedIn", "recorder_a:loggedIn"));
    EXPECT_THAT(journal.sequence("destroy"), ElementsAre("recorder_a:destroy"));
    EXPECT_EQ(client.host->nrPluginsLoaded(), 0u);

    // The client outlives the call below, so its reference has to be dropped by hand before the
    // host is taken down.
    client.runtime.Release();
    unInitializeOmbrix(client.host);
    g_main_loop_unref(client.loop);
}

}  // namespace
