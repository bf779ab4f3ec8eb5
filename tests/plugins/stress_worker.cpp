// A test plug-in whose worker thread calls the runtime's IOmbrix slots over
// and over while the UI thread goes on with its own work. Built as
// stress_worker.so.
//
// Journal lines (see pluginjournal.h): every IOrvanePlugin call it receives,
// by its method name; "workerDone" with "rounds=<n>" on the worker when its
// loop has ended; "secureMismatch" with the value when a secure value read
// back on the worker is not one the worker set.
// Entry point for tests (dlsym on the loaded library):
//   StressWorkerStart(rounds, signedOut)  starts the worker (once); each round calls
//     notifyLogin, sendBroadcast, delegateLocal, the secure values and the
//     secure record, registerUiRule (rewriting toolbar calls whose metadata is
//     "stress" to the type "rewritten"), startNonCorePluginsForMode and
//     destroyComplete; every fifth round requestSignOut, after which it only
//     reads and sets its secure values until signedOut() answers nonzero (a
//     shutdown step waits for the dispatcher's queue to be empty, so events
//     queued without pause would hold the sign-out off for ever); after the
//     last round requestRelaunch and requestShutdown. Before each round the worker waits
//     until the UI thread has delivered the previous round's delegateLocal, so
//     that its requests meet the UI thread's work rather than all queue up
//     first. destroy stops the worker and joins it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "ombrix/iombrix.h"
#include "ombrix/sdk.h"
#include "pluginbase.h"
#include "pluginjournal.h"

using test_plugin::journal;

namespace {

std::atomic<IOmbrix*> s_runtime{nullptr};
std::thread s_worker;  // started and joined on the UI thread
std::atomic<bool> s_stop{false};
std::atomic<int> s_loggedOut{0};  // how often this plug-in was logged out

// The last round whose delegateLocal reached the plug-in on the UI thread.
std::mutex s_paceMutex;
std::condition_variable s_paced;
int s_delivered = -1;

void waitForRound(int round)
{
    std::unique_lock<std::mutex> lock(s_paceMutex);
    s_paced.wait_for(lock, std::chrono::seconds(5), [&] { return s_delivered >= round || s_stop.load(); });
}

void stopWorker()
{
    {
        std::lock_guard<std::mutex> lock(s_paceMutex);
        s_stop.store(true);
    }
    s_paced.notify_all();
}

using SignedOutFn = int (*)();

// Lets the sign-out the worker asked for be worked off; bounded.
void waitForSignOut(IOmbrix* runtime, SignedOutFn signedOut, int loggedOutBefore)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto done = [&] { return s_loggedOut.load() > loggedOutBefore && (!signedOut || signedOut()); };
    while (!done() && !s_stop.load() && std::chrono::steady_clock::now() < deadline) {
        runtime->setSecureValue2(L"stress-waiting");
        if (runtime->getSecureValue2().rfind(L"stress-", 0) != 0) journal("secureMismatch", "value 2");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void workerLoop(IOmbrix* runtime, int rounds, SignedOutFn signedOut)
{
    int round = 0;
    for (; round < rounds && !s_stop.load(); ++round) {
        if (round > 0) waitForRound(round - 1);
        std::wstring tag = L"stress-" + std::to_wstring(round);
        runtime->notifyLogin();
        runtime->sendBroadcast(tag.c_str());
        runtime->delegateLocal(tag.c_str(), round, 0);

        runtime->setSecureValue1(tag);
        std::wstring back = runtime->getSecureValue1();
        if (back.rfind(L"stress-", 0) != 0) journal("secureMismatch", orvaneutils::toString(back));
        SecureRecord record;
        for (auto& field : record.fields) field = orvaneutils::toString(tag);
        runtime->setSecureRecord(record);
        (void)runtime->getSecureRecord();

        OrvaneRuleAttributeMap condition{{L"commandMetadata", L"stress"}};
        OrvaneRuleAttributeMap action{{L"toolbarType", L"rewritten"}};
        runtime->registerUiRule(L"addToolbarButton", &condition, &action);
        runtime->startNonCorePluginsForMode();
        runtime->destroyComplete();
        if (round % 5 == 4) {
            int loggedOutBefore = s_loggedOut.load();
            runtime->requestSignOut();
            waitForSignOut(runtime, signedOut, loggedOutBefore);
        }
    }
    if (!s_stop.load()) {
        runtime->requestRelaunch();
        runtime->requestShutdown(false);
    }
    journal("workerDone", "rounds=" + std::to_string(round));
}

class StressWorker final : public test_plugin::PluginBase {
public:
    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext*) override
    {
        journal("initPlugin");
        s_runtime.store(runtime);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE startPlugin() override
    {
        journal("startPlugin");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE destroy(bool*) override
    {
        journal("destroy");
        // The worker may have asked for this very shutdown: it must not have
        // to wait for the UI thread, which waits for it here.
        stopWorker();
        if (s_worker.joinable()) s_worker.join();
        s_runtime.store(nullptr);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE loggedOut() override
    {
        journal("loggedOut");
        ++s_loggedOut;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE loggedIn() override
    {
        journal("loggedIn");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE canShutdown(bool*) override
    {
        journal("canShutdown");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onBroadcast(BSTR) override
    {
        journal("onBroadcast");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onDelegateLocal(BSTR, int32_t round, int32_t) override
    {
        journal("onDelegateLocal");
        {
            std::lock_guard<std::mutex> lock(s_paceMutex);
            if (round > s_delivered) s_delivered = round;
        }
        s_paced.notify_all();
        return S_OK;
    }

private:
    ~StressWorker() = default;
};

const ombrix_sdk::ClassEntry kClasses[] = {
    {makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}"), &ombrix_sdk::createObject<StressWorker>}};

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

// Call on the UI thread. 1 when there is no runtime or the worker runs already.
OMBRIX_PLUGIN_EXPORT int StressWorkerStart(int rounds, SignedOutFn signedOut)
{
    IOmbrix* runtime = s_runtime.load();
    if (!runtime || s_worker.joinable()) return 1;
    s_worker = std::thread(workerLoop, runtime, rounds, signedOut);
    return 0;
}
