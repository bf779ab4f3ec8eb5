#include "impl/container/plugincontainer.h"

#include <dlfcn.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <functional>
#include <sstream>
#include <utility>

#include "com/bstr.h"
#include "impl/container/libraryloader.h"
#include "impl/container/internal/pluginguard.h"
#include "impl/wipingtext.h"
#include "impl/container/orvanecontext.h"
#include "ombrix/orvaneselectioncontext.h"
#include "orvaneutils/commandlinehelper.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

namespace {

QELLoggerHandle s_logger = QELLogger_getLogger("Ombrix-plugincontainer");

void logText(int level, int line, const char* function, const std::wstring& text)
{
    QELLog(s_logger, level, __FILE__, line, function, text.c_str());
}

void logNarrow(int level, int line, const char* function, const std::string& text)
{
    QELLog(s_logger, level, __FILE__, line, function, text.c_str());
}

bool debugEnabled() { return QELLog_isDebugEnabled(s_logger) != 0; }

// Plug-in IDs below this are found through the ID table (a routing ID's top
// byte always is); the counter hands out larger ones too, found by a walk.
constexpr uint32_t kMaxIndexedId = 4096;

std::wstring wide(const std::string& text) { return orvaneutils::toWideString(text); }

// The name a provider library is loaded by: as the manifest writes it when the
// reader kept that, else the lower-cased identity.
std::wstring providerFileName(const OrvanePluginMetadata& plugin, size_t index)
{
    if (plugin.contextProviderFiles.size() == plugin.contextProviders.size()) return plugin.contextProviderFiles[index];
    return plugin.contextProviders[index];
}

}  // namespace

PluginContainer::PluginContainer(std::shared_ptr<IOrvaneContext> context)
    : m_context(context ? std::move(context) : std::make_shared<OrvaneContext>()),
      m_plugins(std::make_shared<OrvanePluginVector>()),
      m_interfaceMap(std::make_shared<OrvaneInterfaceMap>()),
      m_road(*this)
{
    renewModuleGeneration();
}

// Frees no library: plug-in code may still be referenced by objects that
// outlive the container. The references the container still holds (the
// runtime's exit releases them first in a normal run) are dropped, so that a
// container torn down early does not leak its plug-ins.
PluginContainer::~PluginContainer()
{
    m_road.releasePending();
    for (const auto& plugin : *m_plugins) {
        IOrvanePlugin* object = plugin ? plugin->instance : nullptr;
        if (!object) continue;
        plugin->instance = nullptr;
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::~PluginContainer", plugin->name, "Release",
                                           [&] { object->Release(); });
    }
}

// ---------------------------------------------------------------- start-up

int32_t PluginContainer::initializeAndLoadPlugins(IOmbrix* runtime, std::shared_ptr<IOmbrixConfig> config)
{
    // Plug-in code (library constructors, providers, class factories,
    // initPlugin) and the container's UI-thread state are touched only on the
    // UI thread; there this runs at once, from another thread the caller waits.
    try {
        orvaneutils::WindowsMessageQueueHelper::dispatchForExecution_blockUntilExecutedTr1(
            [this, &config, runtime] { initializeOnUiThread(runtime, config); });
    } catch (const std::exception& e) {
        logText(2, __LINE__, "PluginContainer::initializeAndLoadPlugins",
                L"Loading the plugins did not complete: " + wide(e.what()));
    }
    return 0;
}

void PluginContainer::initializeOnUiThread(IOmbrix* runtime, const std::shared_ptr<IOmbrixConfig>& config)
{
    OMBRIX_ASSERT_UI_THREAD();
    if (config) {
        m_configConditionMethodMap = config->getConditionMethodMap();
        m_configActionMethodMap = config->getActionMethodMap();
        try {
            loadPlugins(config, runtime);
        } catch (const std::exception& e) {
            logText(2, __LINE__, "PluginContainer::initializeAndLoadPlugins",
                    L"Loading the plugins did not complete: " + wide(e.what()));
        }
    } else {
        logNarrow(2, __LINE__, "PluginContainer::initializeAndLoadPlugins", "No configuration, no plugin is loaded.");
    }
    buildInterfaceMap();
    m_runtime = runtime;
    m_initialised.exchange(true);
    startCorePlugins();
}

void PluginContainer::loadPlugins(const std::shared_ptr<IOmbrixConfig>& config, IOmbrix* runtime)
{
    m_conditionMethodMap = copyUiRuleMap(m_configConditionMethodMap);
    m_actionMethodMap = copyUiRuleMap(m_configActionMethodMap);

    OrvanePluginList core = config->getCorePlugins();
    if (!core) core = std::make_shared<OrvanePluginVector>();
    populateContext(core);
    loadAndInitializePlugins(core, runtime, true);
    addPlugins(core);

    m_productModes = config->getProductModes();

    OrvanePluginList all = config->getAllPlugins();
    if (!all) all = std::make_shared<OrvanePluginVector>();
    populateContext(all);
    loadAndInitializePlugins(all, runtime, false);
    addPlugins(all);
}

HRESULT PluginContainer::loadAndInitializePlugins(OrvanePluginList plugins, IOmbrix* runtime, bool isCore)
{
    static const char* const kFunction = "PluginContainer::loadAndInitializePlugins";
    HRESULT result = E_FAIL;
    if (!plugins) return result;
    for (auto it = plugins->begin(); it != plugins->end();) {
        std::shared_ptr<OrvanePluginMetadata> plugin = *it;
        if (!plugin) {
            it = plugins->erase(it);
            continue;
        }
        if (!canLoadPlugin(plugin)) {
            logText(2, __LINE__, kFunction,
                    L"Did not attempt to load plugin " + plugin->dll + L" as not all the prerequisites have been met.");
            it = plugins->erase(it);
            continue;
        }
        if (debugEnabled()) logText(5, __LINE__, kFunction, L"Attempting to load plugin " + plugin->dll);
        result = loadplugin(plugin, isCore);
        if (FAILED(result)) {
            logText(2, __LINE__, kFunction, L"Error while calling loadplugin on " + plugin->name);
        } else if (isCore) {
            // Core plug-ins initialise on the UI thread, each before the next
            // entry is looked at (a core plug-in may install the condition
            // evaluator that decides the later entries).
            try {
                orvaneutils::WindowsMessageQueueHelper::dispatchForExecution_blockUntilExecutedTr1(
                    [this, runtime, plugin] { invokeInitPlugin(runtime, plugin); });
            } catch (const std::exception& e) {
                logText(2, __LINE__, kFunction,
                        L"initPlugin of plugin " + plugin->name + L" did not run: " + wide(e.what()));
            }
        }
        ++it;
    }
    return result;
}

HRESULT PluginContainer::loadplugin(const std::shared_ptr<OrvanePluginMetadata>& plugin, bool create)
{
    static const char* const kFunction = "PluginContainer::loadplugin";
    containerdetail::OpenedLibrary library = containerdetail::openLibrary(plugin->dll, plugin->manifestDir);
    plugin->module = library.handle;
    if (!library.handle) {
        logText(2, __LINE__, kFunction,
                L"LoadLibrary failed when loading " +
                    (plugin->dll.empty() ? std::wstring(L"EMPTY PATH") : plugin->dll) + L", last error: " +
                    orvaneutils::toWidePath(library.error));
        logText(2, __LINE__, kFunction,
                L"The library of plugin " + plugin->name + L" was not loaded: " +
                    containerdetail::describeSearch(library) + L".");
        return E_FAIL;
    }
    plugin->loadedPath = library.canonical;
    rememberModule(library.handle, plugin->pluginID);

    HRESULT hr = create ? createPlugin(plugin) : S_OK;
    if (debugEnabled()) logText(5, __LINE__, kFunction, L"Successfully loaded plugin " + plugin->dll);
    return hr;
}

void PluginContainer::rememberModule(void* handle, uint32_t pluginId)
{
    const void* linkMap = containerdetail::linkMapOf(handle);
    orvaneutils::LockGuard lock(m_mutex);
    // The first ID stays: two entries of one library (a manifest listed as
    // core and in a mode) resolve to the earlier one.
    m_moduleIds.insert(handle, static_cast<int32_t>(pluginId));
    if (linkMap) m_moduleIds.insert(linkMap, static_cast<int32_t>(pluginId));
    renewModuleGeneration();
}

HRESULT PluginContainer::createPlugin(const std::shared_ptr<OrvanePluginMetadata>& plugin)
{
    static const char* const kFunction = "PluginContainer::createPlugin";
    std::string error;
    // Without a handle dlsym would search every loaded library and might
    // create another plug-in's object.
    void* entry = plugin->module ? containerdetail::findSymbol(plugin->module, "DllGetClassObject", error) : nullptr;
    if (!plugin->module) error = "library not loaded";
    if (!entry) {
        logText(2, __LINE__, kFunction,
                L"GetProcAddress for DllGetClassObject() failed on plugin " + plugin->dll + L". Error: " +
                    orvaneutils::toWidePath(error));
        return E_FAIL;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(entry);

    IClassFactory* factory = nullptr;
    HRESULT hr = E_FAIL;
    bool ran = containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "DllGetClassObject", [&] {
        hr = getClassObject(plugin->classid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    });
    if (!ran) hr = E_FAIL;
    if (SUCCEEDED(hr) && !factory) hr = E_POINTER;
    // What a factory's refusal was about: the plug-in, its file, its class ID
    // and the code as Windows writes it.
    auto refusal = [&](const wchar_t* call) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        logText(2, __LINE__, kFunction,
                std::wstring(call) + L" of plugin " + plugin->name + L" (" +
                    (plugin->loadedPath.empty() ? plugin->dll : plugin->loadedPath) + L", class ID " +
                    StringFromGUID(plugin->classid) + L") failed with HRESULT " + wide(code) + L".");
    };
    if (FAILED(hr)) {
        logNarrow(2, __LINE__, kFunction, "Calling DllGetClassObject() with error: " + std::to_string(hr));
        refusal(L"DllGetClassObject()");
        if (factory && ran)
            containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "Release",
                                               [&] { factory->Release(); });
        return hr;
    }

    IOrvanePlugin* object = nullptr;
    ran = containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "CreateInstance", [&] {
        hr = factory->CreateInstance(nullptr, IID_IOrvanePlugin, reinterpret_cast<void**>(&object));
    });
    if (!ran) hr = E_FAIL;
    if (SUCCEEDED(hr) && !object) hr = E_POINTER;
    if (FAILED(hr)) {
        logNarrow(2, __LINE__, kFunction, "Calling CreateInstance failed with error: " + std::to_string(hr));
        refusal(L"CreateInstance");
        if (object && ran)
            containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "Release",
                                               [&] { object->Release(); });
    } else {
        if (debugEnabled()) {
            char address[32];
            std::snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<uintptr_t>(object));
            logText(5, __LINE__, kFunction, L"Constructed plugin " + plugin->name + L", @:0x" + wide(address));
        }
        plugin->instance = object;
    }
    containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "Release", [&] { factory->Release(); });
    return hr;
}

void PluginContainer::invokeInitPlugin(IOmbrix* runtime, const std::shared_ptr<OrvanePluginMetadata>& plugin)
{
    static const char* const kFunction = "PluginContainer::invokeInitPlugin";
    if (debugEnabled()) logText(5, __LINE__, kFunction, L"Calling initPlugin: " + plugin->name);
    IOrvanePlugin* object = plugin->instance;
    if (!object) return;
    IOrvaneContext* context = m_context.get();
    containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "initPlugin",
                                       [&] { object->initPlugin(runtime, context); });
}

HRESULT PluginContainer::startCorePlugins()
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::startCorePlugins";
    if (m_road.isExiting()) return E_FAIL;
    for (const auto& plugin : getPlugins()) {
        if (!plugin->instance || !plugin->isCore) continue;
        if (debugEnabled()) logText(5, __LINE__, kFunction, L"Posting invokeStartPlugin: " + plugin->name);
        CComPtr<IOrvanePlugin> object(plugin->instance);
        std::wstring name = plugin->name;
        orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([object, name]() mutable {
            containerdetail::guardedPluginCall(s_logger, "PluginContainer::invokeStartPlugin", name, "startPlugin",
                                               [&] { object->startPlugin(); });
            object.Release();
        });
    }
    return S_OK;
}

void PluginContainer::startNonCorePlugins(const std::wstring& productMode)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::startNonCorePlugins";
    if (!m_productModes) return;
    auto mode = m_productModes->find(productMode);
    if (mode == m_productModes->end()) return;
    OrvanePluginVector modePlugins = mode->second ? *mode->second : OrvanePluginVector();

    for (const auto& plugin : getPlugins()) {
        if (plugin->isCore || plugin->instance) continue;
        bool named = std::any_of(modePlugins.begin(), modePlugins.end(),
                                 [&](const auto& m) { return m && m->name == plugin->name; });
        if (!named) continue;
        createPlugin(plugin);
        invokeInitPlugin(m_runtime, plugin);
        if (debugEnabled()) logText(5, __LINE__, kFunction, L"Calling startPlugin (non core): " + plugin->name);
        if (IOrvanePlugin* object = plugin->instance) {
            containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "startPlugin",
                                               [&] { object->startPlugin(); });
        } else {
            logText(2, __LINE__, kFunction, L"Failed to start Plugin (non core): " + plugin->name);
        }
    }
    buildInterfaceMap();
}

void PluginContainer::buildInterfaceMap()
{
    OMBRIX_ASSERT_UI_THREAD();
    m_interfaceMap->clear();
    for (const auto& plugin : getPlugins()) {
        if (!plugin->instance) continue;
        for (const GUID& iid : plugin->implements) {
            OrvanePluginList& list = (*m_interfaceMap)[iid];
            if (!list) list = std::make_shared<OrvanePluginVector>();
            list->push_back(plugin);
        }
    }
}

OrvanePluginVector PluginContainer::getPlugins()
{
    orvaneutils::LockGuard lock(m_mutex);
    return *m_plugins;
}

void PluginContainer::addPlugins(OrvanePluginList plugins)
{
    OMBRIX_ASSERT_UI_THREAD();
    if (!plugins) return;
    for (const auto& plugin : *plugins) {
        if (!plugin || plugin->pluginID >= kMaxIndexedId) continue;
        if (plugin->pluginID >= m_byId.size()) m_byId.resize(plugin->pluginID + 1, nullptr);
        // The first entry with an ID answers for it, as a walk of the list would find it.
        if (!m_byId[plugin->pluginID]) m_byId[plugin->pluginID] = plugin.get();
    }
    orvaneutils::LockGuard lock(m_mutex);
    m_plugins->insert(m_plugins->end(), plugins->begin(), plugins->end());
}

std::vector<CComPtr<IOrvanePlugin>> PluginContainer::orvanePluginsToPointers(const OrvanePluginVector& plugins)
{
    OMBRIX_ASSERT_UI_THREAD();
    std::vector<CComPtr<IOrvanePlugin>> result;
    result.reserve(plugins.size());
    for (const auto& plugin : plugins) {
        if (IOrvanePlugin* object = plugin->instance) {
            result.emplace_back(object);
        } else {
            logText(
                2, __LINE__, "PluginContainer::orvanePluginsToPointers",
                L"Plugin " + plugin->name + L" is not valid. It is either not yet loaded or has not yet been pruned.");
        }
    }
    return result;
}

// ---------------------------------------------------------------- context providers

void PluginContainer::populateContext(OrvanePluginList plugins)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::populateContext";
    if (!plugins) return;
    struct Provider {
        std::wstring identity;  // lower-cased
        std::wstring file;      // as written
        std::wstring manifestDir;
    };
    std::vector<Provider> collected;
    for (const auto& plugin : *plugins) {
        if (!plugin) continue;
        for (size_t i = 0; i < plugin->contextProviders.size(); ++i) {
            std::wstring identity = orvaneutils::toLowercase(plugin->contextProviders[i]);
            auto seen = [&](const std::wstring& n) { return n == identity; };
            if (std::any_of(m_attemptedProviderNames.begin(), m_attemptedProviderNames.end(), seen)) continue;
            if (std::any_of(collected.begin(), collected.end(),
                            [&](const Provider& p) { return p.identity == identity; }))
                continue;
            collected.push_back({identity, providerFileName(*plugin, i), plugin->manifestDir});
        }
    }
    for (const auto& p : collected)
        m_attemptedProviderNames.push_back(p.identity);

    for (const auto& provider : collected) {
        const std::wstring& name = provider.file;
        containerdetail::OpenedLibrary library = containerdetail::openLibrary(name, provider.manifestDir);
        if (!library.handle) {
            logText(2, __LINE__, kFunction, L"Context Provider could not be loaded: " + name);
            logText(2, __LINE__, kFunction,
                    L"The context provider " + name + L" was not loaded (" + containerdetail::describeSearch(library) +
                        L"): " + orvaneutils::toWidePath(library.error));
            continue;
        }
        logText(4, __LINE__, kFunction, L"Context Provider Loaded: " + name);
        m_providerModules.push_back(library.handle);

        std::string error;
        auto getFactory =
            reinterpret_cast<OrvaneGetFactoryFn>(containerdetail::findSymbol(library.handle, "GetFactory", error));
        if (!getFactory) {
            logText(2, __LINE__, kFunction, L"Context Provider does not contain injection method: " + name);
            logText(2, __LINE__, kFunction,
                    L"The context provider " + library.path + L" exports no GetFactory: " + orvaneutils::toWidePath(error));
            continue;
        }
        logText(4, __LINE__, kFunction, L"Context Provider Injection: " + name);
        try {
            const wchar_t* factoryName = nullptr;
            uintptr_t value = 0;
            getFactory(&factoryName, &value);
            if (!factoryName) {
                // The context takes no null name; such a provider delivered nothing.
                logText(2, __LINE__, kFunction, L"Context Provider returned no name from injection method: " + name);
                continue;
            }
            BSTR copy = SysAllocString(factoryName);
            if (!copy) AtlThrow(E_OUTOFMEMORY);
            try {
                m_context->set(copy, value);
            } catch (...) {
                SysFreeString(copy);
                throw;
            }
            SysFreeString(copy);
            m_injectedProviderNames.push_back(provider.identity);
            logText(4, __LINE__, kFunction, L"Context Provider Injection Complete: " + name);
        } catch (const std::exception& e) {
            const char* what = e.what();
            logText(
                2, __LINE__, kFunction,
                L"Exception from injection method: " + name + L"," + wide(what && *what ? what : "Unknown exception"));
        } catch (...) {
            logText(2, __LINE__, kFunction, L"Exception from injection method: " + name);
        }
    }
}

bool PluginContainer::canLoadPlugin(std::shared_ptr<OrvanePluginMetadata> plugin)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::canLoadPlugin";
    for (size_t i = 0; i < plugin->contextProviders.size(); ++i) {
        const std::wstring& provider = plugin->contextProviders[i];
        bool injected =
            std::any_of(m_injectedProviderNames.begin(), m_injectedProviderNames.end(),
                        [&](const std::wstring& n) { return orvaneutils::caseInsensitiveStringEquals(n, provider); });
        if (!injected) {
            logText(
                2, __LINE__, kFunction,
                L"Context provider " + providerFileName(*plugin, i) + L" cannot be found for plugin " + plugin->dll);
            return false;
        }
    }
    IConditionEvaluator* evaluator = m_conditionEvaluator.load();
    if (!evaluator) return true;
    for (const std::wstring& condition : plugin->conditions) {
        std::wstring answer;
        // A throwing evaluator gives no answer, which does not exclude the plug-in.
        containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "the condition evaluator",
                                           [&] { answer = evaluator->evaluate(condition); });
        if (orvaneutils::caseInsensitiveStringEquals(answer, L"false")) return false;
    }
    return true;
}

void PluginContainer::setConditionEvaluator(IConditionEvaluator* evaluator) { m_conditionEvaluator.store(evaluator); }

void PluginContainer::unloadContextProviders()
{
    OMBRIX_ASSERT_UI_THREAD();
    for (void* module : m_providerModules)
        ::dlclose(module);
    m_providerModules.clear();
}

// ---------------------------------------------------------------- queries

int32_t PluginContainer::reserved() { return 0; }

std::vector<CComPtr<IOrvanePlugin>> PluginContainer::getPluginsForInterface(GUID iid)
{
    OMBRIX_ASSERT_UI_THREAD();
    auto it = m_interfaceMap->find(iid);
    if (it == m_interfaceMap->end() || !it->second) return {};
    return orvanePluginsToPointers(*it->second);
}

CComPtr<IOrvanePlugin> PluginContainer::getPluginById(uint32_t pluginId)
{
    OMBRIX_ASSERT_UI_THREAD();
    // Every directed facade call asks this: one index, no walk and no lock
    // (the table, like the entries' objects, belongs to the UI thread).
    if (pluginId < kMaxIndexedId) {
        if (pluginId >= m_byId.size() || !m_byId[pluginId]) return CComPtr<IOrvanePlugin>();
        return CComPtr<IOrvanePlugin>(m_byId[pluginId]->instance);
    }
    for (const auto& plugin : getPlugins())
        if (plugin->pluginID == pluginId) return CComPtr<IOrvanePlugin>(plugin->instance);
    return CComPtr<IOrvanePlugin>();
}

uint32_t PluginContainer::nrPluginsLoaded()
{
    OMBRIX_ASSERT_UI_THREAD();
    OrvanePluginVector plugins = getPlugins();
    return static_cast<uint32_t>(
        std::count_if(plugins.begin(), plugins.end(), [](const auto& p) { return p->instance != nullptr; }));
}

int32_t PluginContainer::getPluginIdByDllName(const std::wstring& path)
{
    if (path.empty()) return -1;
    std::wstring canonical = orvaneutils::FileUtils::getCanonicalPath(path);
    const std::wstring& key = canonical.empty() ? path : canonical;
    for (const auto& plugin : getPlugins())
        if (!plugin->dll.empty() && !plugin->loadedPath.empty() && plugin->loadedPath == key)
            return static_cast<int32_t>(plugin->pluginID);
    return -1;
}

int32_t PluginContainer::getPluginIdByModule(const void* module)
{
    return m_moduleIds.find(module);
}

namespace {
// Shared by every container of the process, so that no two give the same stamp.
std::atomic<uint64_t> s_lastModuleGeneration{0};
}  // namespace

void PluginContainer::renewModuleGeneration()
{
    m_moduleGeneration.store(s_lastModuleGeneration.fetch_add(1) + 1, std::memory_order_release);
}

uint64_t PluginContainer::moduleGeneration() { return m_moduleGeneration.load(std::memory_order_acquire); }

void PluginContainer::appendPluginsForInterface(const GUID& iid, PluginRefList& out)
{
    OMBRIX_ASSERT_UI_THREAD();
    // The same walk as orvanePluginsToPointers, into the caller's list.
    auto it = m_interfaceMap->find(iid);
    if (it == m_interfaceMap->end() || !it->second) return;
    for (const auto& plugin : *it->second) {
        if (IOrvanePlugin* object = plugin->instance) {
            out.push_back(object);
        } else {
            logText(
                2, __LINE__, "PluginContainer::orvanePluginsToPointers",
                L"Plugin " + plugin->name + L" is not valid. It is either not yet loaded or has not yet been pruned.");
        }
    }
}

std::shared_ptr<UiRuleMap> PluginContainer::getConditionMethodMap()
{
    OMBRIX_ASSERT_UI_THREAD();
    return m_conditionMethodMap;
}

std::shared_ptr<UiRuleMap> PluginContainer::getActionMethodMap()
{
    OMBRIX_ASSERT_UI_THREAD();
    return m_actionMethodMap;
}

bool PluginContainer::allPluginsInitialised() { return m_initialised.load(); }

int32_t PluginContainer::getPluginKind(uint32_t pluginId)
{
    for (const auto& plugin : getPlugins())
        if (plugin->pluginID == pluginId) return plugin->isCore ? 0 : 1;
    return 2;
}

// ---------------------------------------------------------------- shutdown (the road)

bool PluginContainer::hasPluginId(std::shared_ptr<OrvanePluginMetadata> plugin, uint32_t pluginId)
{
    return plugin && plugin->pluginID == pluginId;
}

bool PluginContainer::isPendingNonCorePlugin(std::shared_ptr<OrvanePluginMetadata> plugin)
{
    return plugin && !plugin->isCore && plugin->instance != nullptr;
}

IPluginContainer::PendingShutdown PluginContainer::claimShutdownEvent(bool signOut) { return m_road.claim(signOut); }

IPluginContainer::PendingShutdown PluginContainer::pendingShutdownEvent() { return m_road.pending(); }

void PluginContainer::releaseShutdownEvent() { m_road.release(); }

int32_t PluginContainer::prepareShutdown(bool* ok) { return m_road.prepareShutdown(ok); }

bool PluginContainer::shutdownNextPlugin(bool logoutOnly) { return m_road.shutdownNextPlugin(logoutOnly); }

void PluginContainer::onDestroyComplete(uint32_t pluginId) { m_road.onDestroyComplete(pluginId); }

bool PluginContainer::isCurrentlyLoggingOut() { return m_road.isCurrentlyLoggingOut(); }

void PluginContainer::resetRuleMaps()
{
    OMBRIX_ASSERT_UI_THREAD();
    m_conditionMethodMap = copyUiRuleMap(m_configConditionMethodMap);
    m_actionMethodMap = copyUiRuleMap(m_configActionMethodMap);
}

void PluginContainer::prunePlugins(bool keepNonCore)
{
    OMBRIX_ASSERT_UI_THREAD();
    for (const auto& plugin : getPlugins()) {
        if (plugin->instance || (keepNonCore && !plugin->isCore)) continue;
        for (const GUID& iid : plugin->implements) {
            auto it = m_interfaceMap->find(iid);
            if (it == m_interfaceMap->end()) continue;
            if (it->second) {
                OrvanePluginVector& list = *it->second;
                list.erase(std::remove(list.begin(), list.end(), plugin), list.end());
            }
            if (!it->second || it->second->empty()) m_interfaceMap->erase(it);
        }
    }
    // Plug-ins went: whatever callers were identified before is looked up afresh.
    renewModuleGeneration();
}

// ---------------------------------------------------------------- notifications

int32_t PluginContainer::loginPlugins()
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::loginPlugins";
    for (const auto& plugin : getPlugins()) {
        IOrvanePlugin* object = plugin->instance;
        if (!object) continue;
        if (debugEnabled()) logText(5, __LINE__, kFunction, L"Calling loggedIn: " + plugin->name);
        containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "loggedIn", [&] { object->loggedIn(); });
    }
    m_loggedIn.store(true);
    std::weak_ptr<PluginContainer> self = weak_from_this();
    orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([self] {
        if (std::shared_ptr<PluginContainer> container = self.lock()) container->registerCommandLineListener();
    });
    return 0;
}

int32_t PluginContainer::broadcast(BSTR message)
{
    OMBRIX_ASSERT_UI_THREAD();
    for (const auto& plugin : getPlugins()) {
        IOrvanePlugin* object = plugin->instance;
        if (!object) continue;
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::broadcast", plugin->name, "onBroadcast",
                                           [&] { object->onBroadcast(message); });
    }
    return 0;
}

HRESULT PluginContainer::invokePlugin(uint32_t pluginId, BSTR text, int32_t first, int32_t second)
{
    OMBRIX_ASSERT_UI_THREAD();
    for (const auto& plugin : getPlugins()) {
        IOrvanePlugin* object = plugin->instance;
        if (!object || plugin->pluginID != pluginId) continue;
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::invokePlugin", plugin->name,
                                           "onDelegateLocal", [&] { object->onDelegateLocal(text, first, second); });
        return S_OK;
    }
    return E_FAIL;
}

int32_t PluginContainer::notifyAppStateChanged(int32_t state)
{
    OMBRIX_ASSERT_UI_THREAD();
    for (const auto& plugin : getPlugins()) {
        if (!plugin->instance) continue;
        CComPtr<IOrvanePlugin> object(plugin->instance);
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::notifyAppStateChanged", plugin->name,
                                           "onAppStateChanged", [&] { object->onAppStateChanged(state); });
    }
    return 0;
}

int32_t PluginContainer::fireDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR text)
{
    OMBRIX_ASSERT_UI_THREAD();
    bool handled = false;
    for (const auto& plugin : getPlugins()) {
        IOrvanePlugin* object = plugin->instance;
        if (!object) continue;
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::fireDefaultAction", plugin->name,
                                           "onDefaultAction", [&] { object->onDefaultAction(context, text, &handled); });
        if (handled) break;
    }
    context.reset();
    return 0;
}

void PluginContainer::registerCommandLineListener()
{
    OMBRIX_ASSERT_UI_THREAD();
    std::shared_ptr<PluginContainer> self = shared_from_this();
    orvaneutils::CommandLineHelper::listenForCommandLineParameter(
        std::weak_ptr<orvaneutils::CommandLineObserver>(self), L"-URI");
}

namespace {

// The schemes whose content reaches plug-ins encrypted (compared exactly).
bool isSecureScheme(const std::wstring& scheme)
{
    static const wchar_t* const kSchemes[] = {L"tel",          L"halvotel",           L"halvotelconf", L"sip",
                                              L"clicktocall", L"clicktocallwithedit", L"halvovdi"};
    return std::any_of(std::begin(kSchemes), std::end(kSchemes), [&](const wchar_t* s) { return scheme == s; });
}

}  // namespace

// Every plain copy of the URI and of its content lives in a wiping string, so
// none is left in freed memory on any path (the string properties handed to
// plug-ins are theirs). Neither is ever logged; the scheme may be.
void PluginContainer::OnCommandLineReceived(const qel::SecureString& value, std::shared_ptr<void>)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::OnCommandLineReceived";
    if (!m_loggedIn.load()) {
        logNarrow(2, __LINE__, kFunction, "Protocol handler activation while logged out, no action will be taken: ");
        return;
    }
    logNarrow(4, __LINE__, kFunction, "Protocol Handler Activated.");

    containerdetail::WipingWideText uri;
    {
        qel::ClearText clear;
        value.getValue(clear);
        uri = containerdetail::toWipingWide(clear.c_str());
    }
    size_t colon = uri.find(L':');
    if (uri.empty() || colon == std::wstring::npos || colon == 0) {
        logNarrow(2, __LINE__, kFunction, "Invalid protocol handler uri received, no action will be taken: ");
        return;
    }
    std::wstring scheme(uri.data(), colon);
    size_t begin = colon + 1;
    while (begin < uri.size() && uri[begin] == L'/') ++begin;
    size_t end = uri.size();
    if (end > begin && uri[end - 1] == L'/') --end;

    auto context = std::make_shared<OrvaneSelectionContextStruct>();
    auto item = std::make_unique<OrvaneSelectionItem>();
    item->setStringProperty(L"URI", uri.c_str());
    item->setStringProperty(L"URISchemeName", scheme.c_str());
    {
        containerdetail::WipingWideText content(uri.data() + begin, end - begin);
        if (isSecureScheme(scheme)) {
            containerdetail::WipingNarrowText narrow = containerdetail::toWipingNarrow(content);
            item->setSecureProperty(L"URISchemeContent", qel::SecureString(narrow.data(), narrow.size()));
        } else {
            item->setStringProperty(L"URISchemeContent", content.c_str());
        }
    }
    context->items.push_back(item.get());
    item.release();  // the context owns it now

    logText(4, __LINE__, kFunction, L"Firing default action for protocol handler uri : " + scheme);
    fireDefaultAction(std::move(context), nullptr);
}
