// A host as a client runs it, for the facade benchmarks: the UI loop bound
// to the calling thread, the production start-up export reading a plug-in
// configuration and a UI rules file from disk, and real plug-in libraries
// (copies of the benchmark sink, one file per plug-in) that make their calls
// from their own code.
//
// Everything here runs on the UI thread that built the world.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "benchfiles.h"
#include "impl/prt/orvaneprt.h"
#include "impl/runtime/iombriximpl.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/ombrix.h"
#include "ombrix/iorvanetoolbar.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"

namespace ombrix_bench {

// One loaded benchmark plug-in and the entry points of its library.
struct BenchPlugin {
    std::string file;
    uint32_t id = 0;
    IOrvaneToolbar* facade = nullptr;  // the runtime's, as the plug-in asked for it
    CComPtr<IOrvaneToolbar> sink;      // the plug-in's own implementation
    void (*removeLoop)(IOrvaneToolbar*, uint32_t, uint32_t, long) = nullptr;
    void (*addLoop)(IOrvaneToolbar*, uint32_t, const wchar_t*, uint32_t, const wchar_t*, long) = nullptr;
    long (*received)() = nullptr;
    uint32_t (*lastCommandId)() = nullptr;
    const void* loopCode = nullptr;  // an address inside its loops
    // The ID a plug-in's local ID `local` gets when this plug-in names it.
    uint32_t qualified(uint32_t local) const { return (id << 24) | local; }
};

template <class F>
F entryPoint(void* library, const char* name, const std::string& file)
{
    void* symbol = library ? dlsym(library, name) : nullptr;
    if (!symbol) fail(std::string("no ") + name + " in " + file);
    return reinterpret_cast<F>(symbol);
}

class FacadeWorld {
public:
    // Starts a host with `libraries` as core plug-ins (IDs 0, 1, ... in this
    // order in a fresh process) and a rules file holding `ruleMessages`.
    FacadeWorld(const std::vector<std::string>& libraries, const std::string& ruleMessages, const std::string& dir)
        : m_dir(dir)
    {
        // The problem-report settings go to a folder of the run, not the user's.
        ::setenv("ORVANE_TEMP_DIR", (dir + "private").c_str(), 1);
        std::string config = writeConfiguration(dir, libraries);
        std::string rules = writeRules(dir, ruleMessages);
        orvaneutils::WindowsMessageQueueHelper::initialize();
        m_host = initializeAndStartOmbrix(orvaneutils::toWideString(config), orvaneutils::toWideString(rules), 0);
        orvaneutils::WindowsMessageQueueHelper::runUntilIdle();
        // The problem-report set-up's file work is done before anything is measured.
        m_host->prt()->waitForSetUp();
        m_runtime = m_host->getIOmbrix();

        std::shared_ptr<IPluginContainer> container = m_host->container();
        for (const std::string& file : libraries) {
            BenchPlugin p;
            p.file = file;
            int32_t id = container->getPluginIdByDllName(orvaneutils::toWideString(file));
            if (id < 0) fail("plug-in " + file + " did not load");
            p.id = static_cast<uint32_t>(id);
            CComPtr<IOrvanePlugin> object = container->getPluginById(p.id);
            if (!object || FAILED(object.QueryInterface(IID_IOrvaneToolbar, &p.sink.p)))
                fail("plug-in " + file + " has no toolbar");
            void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
            p.facade = entryPoint<IOrvaneToolbar* (*)()>(library, "BenchToolbarFacade", file)();
            if (!p.facade) fail("plug-in " + file + " got no toolbar facade");
            p.removeLoop = entryPoint<decltype(p.removeLoop)>(library, "BenchRemoveButtonLoop", file);
            p.addLoop = entryPoint<decltype(p.addLoop)>(library, "BenchAddButtonLoop", file);
            p.received = entryPoint<decltype(p.received)>(library, "SinkReceived", file);
            p.lastCommandId = entryPoint<decltype(p.lastCommandId)>(library, "SinkLastCommandId", file);
            p.loopCode = entryPoint<const void* (*)()>(library, "BenchLoopCode", file)();
            m_plugins.push_back(std::move(p));
        }
    }

    ~FacadeWorld()
    {
        m_plugins.clear();
        m_runtime.Release();
        unInitializeOmbrix(m_host);
        orvaneutils::WindowsMessageQueueHelper::uninitialize();
        removeTree(m_dir);
    }

    FacadeWorld(const FacadeWorld&) = delete;
    FacadeWorld& operator=(const FacadeWorld&) = delete;

    BenchPlugin& plugin(size_t i) { return m_plugins.at(i); }
    BenchPlugin& last() { return m_plugins.back(); }
    size_t size() const { return m_plugins.size(); }
    Ombrix* host() { return m_host; }
    // The runtime object behind every facade.
    IOmbrixImpl* runtime() { return static_cast<IOmbrixImpl*>(m_runtime.get()); }

    // Serves the UI loop the way the client's loop does, until nothing is left.
    static void serve()
    {
        orvaneutils::WindowsMessageQueueHelper::postQuit();
        orvaneutils::WindowsMessageQueueHelper::run();
    }

private:
    std::string m_dir;
    Ombrix* m_host = nullptr;
    CComPtr<IOmbrix> m_runtime;
    std::vector<BenchPlugin> m_plugins;
};

}  // namespace ombrix_bench
