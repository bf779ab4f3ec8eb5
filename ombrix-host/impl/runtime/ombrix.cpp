#include "ombrix-host/ombrix.h"

#include "impl/prt/hangdetector.h"
#include "impl/runtime/iombriximpl.h"
#include "impl/prt/prt_resources.h"
#include "impl/container/ombrixconfig.h"
#include "impl/prt/orvaneanalytics.h"
#include "impl/prt/orvaneprtimpl.h"
#include "impl/container/plugincontainer.h"
#include "impl/logsource.h"
#include "ombrix-host/plugineventdispatcher.h"
#include "obr/cobrapp.h"
#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "ryx/threadutils.h"

OMBRIX_LOG_SOURCE(ombrixlog::kOmbrix);

Ombrix::Ombrix(std::shared_ptr<IPluginContainer> container, std::shared_ptr<IOmbrixConfig> config)
    : m_marker1(0xBEADBEAD),
      m_marker2(0xBEADBEAD),
      m_pluginContainer(std::move(container)),
      m_config(std::move(config)),
      m_dispatcher(std::make_shared<PluginEventDispatcher>()),
      m_logger(QELLogger_getLogger("Ombrix"))
{
    if (!m_pluginContainer) m_pluginContainer = std::make_shared<PluginContainer>(nullptr);
    m_prt = std::make_shared<OrvanePrtImpl>(m_logger);
    m_hangDetector = std::make_shared<HangDetector>(m_prt);
    m_hangDetector->setHeartbeatReceived();

    // The runtime thread that every facade call checks is the UI thread the
    // client bound; without a UI loop yet, the thread that builds the host.
    uint32_t runtimeThread = orvaneutils::WindowsMessageQueueHelper::uiThreadId();
    if (!runtimeThread) runtimeThread = RYXCoreUtils::ThreadUtils::getCurrentThreadId();
    auto* runtime = new IOmbrixImpl(m_logger, runtimeThread, m_pluginContainer, m_dispatcher, m_prt);
    IOmbrix* answered = nullptr;
    if (FAILED(runtime->QueryInterface(IID_IOmbrix, reinterpret_cast<void**>(&answered))) || !answered) {
        OMBRIX_LOG(m_logger, 2, "Ombrix::Ombrix", "Runtime cannot return an implementation object!.");
        return;
    }
    m_runtime.Attach(answered);
}

Ombrix::~Ombrix()
{
    Qz::CObrApp::GetCurrentSession()->ReleaseModuleResources(prt::ownModuleHandle());
    // No thread of the library may outlive the host object: the watch ends
    // and the problem-report set-up is finished before anything goes.
    if (m_hangDetector) m_hangDetector->stop();
    std::shared_ptr<OrvanePrt> prt = m_prt;
    if (prt) prt->waitForSetUp();
    // The single-instance listener serves the client's later launches into
    // this host's plug-ins; it must not serve one while the process exits.
    orvaneutils::CommandLineHelper::stopListening();
    // The runtime object may outlive this host object (a plug-in may still
    // hold it); its upload worker may not.
    if (m_runtime) static_cast<IOmbrixImpl*>(m_runtime.get())->analytics()->stopUploads();
    m_prt.reset();
    m_hangDetector.reset();
    m_runtime.Release();
    m_dispatcher.reset();
    m_config.reset();
    m_pluginContainer.reset();
    // Last, so that a crash while the plug-ins go is still reported.
    if (prt) prt->removeCrashHandlers();
}

Ombrix* Ombrix::Inst(std::shared_ptr<IPluginContainer> container, std::shared_ptr<IOmbrixConfig> config)
{
    return new Ombrix(std::move(container), std::move(config));
}

CComPtr<IOmbrix> Ombrix::getIOmbrix() { return m_runtime; }

bool Ombrix::isInitialized() const { return true; }

uint32_t Ombrix::nrPluginsLoaded() { return m_pluginContainer->nrPluginsLoaded(); }

void Ombrix::initialize(uint32_t hostValue, bool production)
{
    if (QELLog_isDebugEnabled(m_logger))
        OMBRIX_LOG(m_logger, 5, "Ombrix::initialize", "Initializing ombrix host.");
    m_dispatcher->setHostValue(hostValue);
    m_dispatcher->setPluginContainer(m_pluginContainer);
    if (!m_runtime) {
        OMBRIX_LOG(m_logger, 2, "Ombrix::initialize",
                   "There is no runtime object; no plug-in is loaded and no resources are registered");
        return;
    }
    if (production) {
        // Before any plug-in library is loaded: a crash from the first plug-in
        // on is reported. The settings file is made on the set-up thread.
        m_prt->installCrashHandlers();
        std::shared_ptr<OrvanePrt> prt = m_prt;
        // Counted before the thread exists, so that the destructor's wait
        // cannot miss a set-up that has not begun yet. Held until the core
        // plug-ins have started: the file is not needed before a report.
        std::shared_ptr<void> setUp = prt->announceSetUp();
        prt->holdSetUp();
        orvaneutils::ThreadHelper::executeOnNewThreadTr1(
            [prt, setUp]() mutable {
                orvaneutils::ThreadHelper::nameThisThread("ombrix-prtsetup");
                prt->DoInitliazePRT();
                prt.reset();  // may end the object: before the set-up counts as done
                setUp.reset();
            },
            true);
        m_hangDetector->start();
    }
    m_pluginContainer->initializeAndLoadPlugins(m_runtime.get(), m_config);
    Qz::CObrApp::GetCurrentSession()->LoadModuleResources(prt::ownModuleHandle(), L"OBRRES.XML",
                                                          m_runtime->getLanguageFile());
    if (production) {
        // After the core plug-ins' starts, which are posted before it.
        std::weak_ptr<OrvanePrt> prt = m_prt;
        orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([prt] {
            if (std::shared_ptr<OrvanePrt> held = prt.lock()) held->releaseSetUp();
        });
    }
}

Ombrix* initializeAndStartOmbrix(const std::wstring& pluginConfigPath, const std::wstring& uiRulesPath,
                                 uint32_t hostValue)
{
    auto config = std::make_shared<OmbrixConfig>();
    Ombrix* host = Ombrix::Inst(nullptr, config);
    bool configurationRead = config->loadPluginsFromConfig(pluginConfigPath) == 0;
    bool rulesRead = config->loadUIRulesFromConfig(uiRulesPath) == 0;
    host->setFilesRead(configurationRead, rulesRead);
    host->initialize(hostValue, true);
    return host;
}

Ombrix* rmq_initializeAndStartOmbrix(uint32_t hostValue, std::shared_ptr<IPluginContainer> container,
                                     std::shared_ptr<IOmbrixConfig> config)
{
    if (!config) return nullptr;
    Ombrix* host = Ombrix::Inst(std::move(container), std::move(config));
    host->initialize(hostValue, false);
    return host;
}

void unInitializeOmbrix(Ombrix* host) { delete host; }
