// The host object and the library's start-up exports.
//
// The client calls initializeAndStartOmbrix once, on its UI thread, after it
// has initialised the UI loop (orvaneutils::WindowsMessageQueueHelper) on that
// thread; the calling thread becomes the runtime thread that every facade
// method checks. The call reads the two files, loads the plug-ins, creates
// and initialises the core ones and posts their starts, and returns the host
// object; the client then runs the UI loop until the library posts quit, and
// hands the host object to unInitializeOmbrix after the loop has ended.
//
// The host object owns the configuration, the container, the dispatcher, the
// problem-report launcher and the hang detector, and holds one reference to
// the runtime object (plug-ins may hold more; the runtime lives until the last
// is released).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "com/com.h"
#include "ombrix-host/hostexport.h"
#include "qel/qellogger.h"

struct IOmbrix;
class IPluginContainer;
class IOmbrixConfig;
class PluginEventDispatcher;
class HangDetector;
class OrvanePrt;

class OMBRIX_HOST_API Ombrix {
public:
    explicit Ombrix(std::shared_ptr<IPluginContainer> container = nullptr, std::shared_ptr<IOmbrixConfig> config = nullptr);
    ~Ombrix();
    Ombrix(const Ombrix&) = delete;
    Ombrix& operator=(const Ombrix&) = delete;

    // A new host object holding the two pointers; every call makes another.
    static Ombrix* Inst(std::shared_ptr<IPluginContainer> container, std::shared_ptr<IOmbrixConfig> config);

    // One new reference to the runtime interface, which the caller releases.
    CComPtr<IOmbrix> getIOmbrix();
    // Always true.
    bool isInitialized() const;
    // How many plug-ins hold a created plug-in object.
    uint32_t nrPluginsLoaded();
    // Whether initializeAndStartOmbrix could read the plug-in configuration
    // file and the UI rules file. The start-up goes on without either (the
    // log says why; without a configuration no plug-in is loaded), so a
    // client that cannot run that way asks here. True for a host object whose
    // caller supplied the configuration (rmq_initializeAndStartOmbrix).
    bool pluginConfigurationRead() const { return m_configurationRead; }
    bool uiRulesRead() const { return m_rulesRead; }
    // Set by the start-up export with the readers' results.
    void setFilesRead(bool configuration, bool rules)
    {
        m_configurationRead = configuration;
        m_rulesRead = rules;
    }

    // Wires the dispatcher; in production, installs the crash handlers on the
    // calling thread and starts the problem-report set-up and the hang
    // detector; then loads and starts the plug-ins and registers the
    // library's localised resources.
    void initialize(uint32_t hostValue, bool production);

    std::shared_ptr<IPluginContainer> container() const { return m_pluginContainer; }
    std::shared_ptr<IOmbrixConfig> config() const { return m_config; }
    std::shared_ptr<PluginEventDispatcher> dispatcher() const { return m_dispatcher; }
    std::shared_ptr<HangDetector> hangDetector() const { return m_hangDetector; }
    std::shared_ptr<OrvanePrt> prt() const { return m_prt; }

private:
    uint32_t m_marker1;
    uint32_t m_marker2;
    std::shared_ptr<IPluginContainer> m_pluginContainer;
    std::shared_ptr<IOmbrixConfig> m_config;
    std::shared_ptr<PluginEventDispatcher> m_dispatcher;
    CComPtr<IOmbrix> m_runtime;
    std::shared_ptr<HangDetector> m_hangDetector;
    QELLoggerHandle m_logger;
    std::shared_ptr<OrvanePrt> m_prt;
    bool m_configurationRead = true;
    bool m_rulesRead = true;
};

// Reads both files, builds everything and starts the core plug-ins. Never null.
extern "C" OMBRIX_HOST_API Ombrix* initializeAndStartOmbrix(const std::wstring& pluginConfigPath,
                                                            const std::wstring& uiRulesPath, uint32_t hostValue);
// For test harnesses: the caller's container (a new one when empty) and
// configuration, no file read, no problem-report set-up and no hang detector.
// Null when the configuration is empty.
extern "C" OMBRIX_HOST_API Ombrix* rmq_initializeAndStartOmbrix(uint32_t hostValue,
                                                                std::shared_ptr<IPluginContainer> container,
                                                                std::shared_ptr<IOmbrixConfig> config);
// Destroys the host object; null is ignored.
extern "C" OMBRIX_HOST_API void unInitializeOmbrix(Ombrix* host);
