// The recording test plug-in. One source, built as several library files
// (recorder_a.so, recorder_b.so, ...): each file is a plug-in of its own, with
// its own statics, named after its file.
//
// Journal: when OMBRIX_TEST_JOURNAL names a file, every call the plug-in
// receives appends one line to it:
//   <plugin>\t<event>\t<thread id>\t<1 on the UI thread, else 0>\t<arguments>\n
// <plugin> is the library's file name without ".so". Lines are appended with
// one write(2) on a file opened with O_APPEND, so the lines of several
// plug-ins and threads never mix.
//
// Switches: OMBRIX_TEST_SWITCHES holds comma-separated "<plugin>.<switch>"
// items ("*.<switch>" for every recorder), read at each call:
//   throwInInit          initPlugin throws std::runtime_error("initPlugin failed on purpose")
//   gatedCallsInInit     initPlugin calls sendBroadcast, delegateLocal,
//                        defaultAction and appStateChanged and journals their
//                        results as "gated" (the container is not initialised yet)
//   vetoShutdownOnce     the first canShutdown sets *ok to false
//   throwInCanShutdown   canShutdown throws std::runtime_error("canShutdown failed on purpose")
//   deferDestroy         destroy sets *completesLater; the exported
//                        RecorderCompleteDestroy() later calls destroyComplete
//   handleDefaultAction  onDefaultAction sets *handled
//   broadcastFromWorker  loggedIn sends "<plugin> from worker" with sendBroadcast
//                        from a thread of its own (and waits for that thread)
//   broadcastOnLoggedOut loggedOut sends "<plugin> logging out" with sendBroadcast
//   delegateLocal        loggedIn calls delegateLocal("<plugin>", 7, 8)
// Every IOmbrix call a switch makes is journaled with its HRESULT, e.g.
// "sendBroadcast" with "0x0". destroy journals "completesLater=<0|1>,restarts=<n>"
// (n: the process's restart requests so far), onAppStateChanged
// "<state>,refs=<reference count during the call>".
// OMBRIX_TEST_READ_CONTEXT holds comma-separated context names; initPlugin
// journals each as "<name>=0x<hex value>".
// onDefaultAction with a context that has items also journals them as
// "defaultActionItems" (see describeItems).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "ombrix/comobject.h"
#include "ombrix/iombrix.h"
#include "ombrix/iorvanecontext.h"
#include "ombrix/iorvaneplugin.h"
#include "ombrix/orvaneselectioncontext.h"
#include "ombrix/pluginclassfactory.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/systemutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "pluginjournal.h"
#include "ryx/threadutils.h"

namespace {

constexpr CLSID CLSID_Recorder = makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}");

std::atomic<int> s_liveObjects{0};

using test_plugin::hex;
using test_plugin::journal;
using test_plugin::pluginName;
using test_plugin::switchOn;

std::string text(BSTR value) { return value ? orvaneutils::toString(std::wstring(value, SysStringLen(value))) : ""; }

std::string hresult(HRESULT hr) { return hex(static_cast<uint32_t>(hr)); }

// The items of a selection context: "<property>=<value>" joined by ';', items
// by '|'; a secure property as "secure:<name>=<decrypted value>".
std::string describeItems(const OrvaneSelectionContextStruct& context)
{
    std::string out;
    for (const OrvaneSelectionItem* item : context.items) {
        if (!out.empty()) out += "|";
        if (!item) continue;
        std::string fields;
        auto add = [&](const std::string& field) { fields += (fields.empty() ? "" : ";") + field; };
        for (const auto& [name, value] : item->stringProperties) add(text(name.m_str) + "=" + text(value.m_str));
        for (const auto& [name, value] : item->secureProperties) {
            qel::ClearText clear;
            value.getValue(clear);
            add("secure:" + text(name.m_str) + "=" + clear.c_str());
        }
        out += fields;
    }
    return out;
}

// The runtime of a destruction this library deferred, until it is reported done.
std::atomic<IOmbrix*> s_deferredRuntime{nullptr};
std::atomic<bool> s_vetoed{false};

class Recorder final : public ombrix_sdk::ComObject<ombrix_sdk::Interface<IOrvanePlugin, IID_IOrvanePlugin>> {
public:
    Recorder() { ++s_liveObjects; }

    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext* context) override
    {
        std::string args = "runtime=" + hex(reinterpret_cast<uintptr_t>(runtime)) +
                           ",context=" + hex(reinterpret_cast<uintptr_t>(context));
        if (const char* names = std::getenv("OMBRIX_TEST_READ_CONTEXT"); names && context) {
            std::string list = names;
            size_t start = 0;
            while (start <= list.size()) {
                size_t end = list.find(',', start);
                if (end == std::string::npos) end = list.size();
                std::string name = list.substr(start, end - start);
                if (!name.empty())
                    args += "," + name + "=" + hex(context->get(orvaneutils::toWideString(name).c_str()));
                start = end + 1;
            }
        }
        journal("initPlugin", args);
        m_runtime = runtime;
        if (switchOn("throwInInit")) throw std::runtime_error("initPlugin failed on purpose");
        if (switchOn("gatedCallsInInit") && runtime) {
            std::wstring name = orvaneutils::toWideString(pluginName());
            journal("gated", "sendBroadcast=" + hresult(runtime->sendBroadcast(name.c_str())) +
                                 ",delegateLocal=" + hresult(runtime->delegateLocal(name.c_str(), 1, 2)) +
                                 ",defaultAction=" +
                                 hresult(runtime->defaultAction(std::make_shared<OrvaneSelectionContextStruct>(),
                                                                name.c_str())) +
                                 ",appStateChanged=" + hresult(runtime->appStateChanged(3)));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE startPlugin() override
    {
        journal("startPlugin");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE destroy(bool* completesLater) override
    {
        journal("destroy", std::string(completesLater && *completesLater ? "completesLater=1" : "completesLater=0") +
                               ",restarts=" + std::to_string(orvaneutils::SystemUtils::restartRequestCount()));
        if (switchOn("deferDestroy") && completesLater) {
            *completesLater = true;
            s_deferredRuntime.store(m_runtime);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE loggedOut() override
    {
        journal("loggedOut");
        if (switchOn("broadcastOnLoggedOut") && m_runtime) {
            std::wstring message = orvaneutils::toWideString(pluginName() + " logging out");
            journal("sendBroadcast", hresult(m_runtime->sendBroadcast(message.c_str())));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE loggedIn() override
    {
        journal("loggedIn");
        if (switchOn("broadcastFromWorker") && m_runtime) {
            IOmbrix* runtime = m_runtime;
            std::thread([runtime] {
                std::wstring message = orvaneutils::toWideString(pluginName() + " from worker");
                journal("sendBroadcast", hresult(runtime->sendBroadcast(message.c_str())));
            }).join();
        }
        if (switchOn("delegateLocal") && m_runtime) {
            std::wstring name = orvaneutils::toWideString(pluginName());
            journal("delegateLocal", hresult(m_runtime->delegateLocal(name.c_str(), 7, 8)));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE canShutdown(bool* ok) override
    {
        journal("canShutdown", ok && *ok ? "ok=1" : "ok=0");
        if (switchOn("throwInCanShutdown")) throw std::runtime_error("canShutdown failed on purpose");
        if (switchOn("vetoShutdownOnce") && ok && !s_vetoed.exchange(true)) *ok = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onBroadcast(BSTR message) override
    {
        journal("onBroadcast", text(message));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onDelegateLocal(BSTR value, int32_t first, int32_t second) override
    {
        journal("onDelegateLocal", text(value) + "," + std::to_string(first) + "," + std::to_string(second));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR value,
                                              bool* handled) override
    {
        journal("onDefaultAction", std::string(context ? "context," : "nocontext,") + text(value) +
                                       (handled && *handled ? ",handled=1" : ",handled=0"));
        if (context && !context->items.empty()) journal("defaultActionItems", describeItems(*context));
        if (switchOn("handleDefaultAction") && handled) *handled = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onAppStateChanged(int32_t state) override
    {
        // The count now: the one this AddRef gives is taken back at once.
        AddRef();
        ULONG refs = Release();
        journal("onAppStateChanged", std::to_string(state) + ",refs=" + std::to_string(refs));
        return S_OK;
    }

private:
    // Only the last Release gets here.
    ~Recorder() override
    {
        journal("released");
        --s_liveObjects;
    }
    IOmbrix* m_runtime = nullptr;  // valid until this plug-in is destroyed; no reference of ours
};

HRESULT createRecorder(REFIID riid, void** ppv)
{
    journal("CreateInstance");
    return ombrix_sdk::createObject<Recorder>(riid, ppv);
}

const ombrix_sdk::ClassEntry kClasses[] = {{CLSID_Recorder, &createRecorder}};

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    journal("DllGetClassObject");
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

// For the tests, through dlsym on this library: how many plug-in objects of
// this library are alive.
OMBRIX_PLUGIN_EXPORT int RecorderLiveObjects() { return s_liveObjects.load(); }

// For the tests: reports a destruction this library deferred as done, calling
// IOmbrix::destroyComplete from this library's code. Journals
// "destroyComplete" with the HRESULT; nothing happens (and 1 is returned)
// when no destruction is deferred.
OMBRIX_PLUGIN_EXPORT int RecorderCompleteDestroy()
{
    IOmbrix* runtime = s_deferredRuntime.exchange(nullptr);
    if (!runtime) return 1;
    journal("destroyComplete", hresult(runtime->destroyComplete()));
    return 0;
}
