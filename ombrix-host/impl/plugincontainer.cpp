/*
 * Turns a configuration's plug-in entries into running plug-in objects, then answers lookups by
 * id, interface, path and module. Loading runs on the UI thread, first for the core list and then
 * for the full one: context providers are injected, libraries opened, core objects created and
 * initialised, and the surviving entries appended to m_plugins. The interface map is built next
 * and the core starts are posted; other plug-ins get their object when a product mode that names
 * them is started. Entries are shared metadata, so an instance set later is seen through each copy
 * of the list. m_mutex guards the list and the module ids, and list walks that call plug-in code
 * work on a copy.
 */
#include "impl/plugincontainer.h"

#include <dlfcn.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <functional>
#include <sstream>
#include <utility>

#include "com/bstr.h"
#include "impl/internal/libraryloader.h"
#include "impl/internal/pluginguard.h"
#include "impl/orvanecontext.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

namespace {

QELLoggerHandle s_logger = QELLogger_getLogger("Ombrix-plugincontainer");

// `line` comes from the caller because __LINE__ written here would name this helper in every
// record. Level 2 is used for failures, 4 for the progress of context providers and 5 for debug
// text, which callers build only after debugEnabled().
void logText(int level, int line, const char* function, const std::wstring& text)
{
    QELLog(s_logger, level, __FILE__, line, function, text.c_str());
}

void logNarrow(int level, int line, const char* function, const std::string& text)
{
    QELLog(s_logger, level, __FILE__, line, function, text.c_str());
}

bool debugEnabled() { return QELLog_isDebugEnabled(s_logger) != 0; }

std::wstring wide(const std::string& text) { return orvaneutils::toWideString(text); }

// Slots whose behaviour comes with the shutdown and notification work: each
// says so once, and answers as if there were nothing to do.
void logNotAvailable(std::atomic<bool>& said, const char* function)
{
    // exchange hands back the previous value, so when several threads arrive together just one of
    // them sees false and writes the record.
    if (said.exchange(true)) return;
    logNarrow(2, __LINE__, function, std::string(function) + " is not available yet.");
}

// The name a provider library is loaded by: as the manifest writes it when the
// reader kept that, else the lower-cased identity.
std::wstring providerFileName(const OrvanePluginMetadata& plugin, size_t index)
{
    // Equal sizes mean the two vectors run in parallel, and they also make the index valid for
    // contextProviderFiles. The caller must pass an index below contextProviders.size().
    if (plugin.contextProviderFiles.size() == plugin.contextProviders.size()) return plugin.contextProviderFiles[index];
    return plugin.contextProviders[index];
}

}  // namespace

// A null context is replaced by a fresh OrvaneContext. The list and the map are created here and
// then dereferenced without a test throughout the class, so they must never be reset to null.
PluginContainer::PluginContainer(std::shared_ptr<IOrvaneContext> context)
    : m_context(context ? std::move(context) : std::make_shared<OrvaneContext>()),
      m_plugins(std::make_shared<OrvanePluginVector>()),
      m_interfaceMap(std::make_shared<OrvaneInterfaceMap>())
{
}

// Frees no library: plug-in code may still be referenced by objects that
// outlive the container. The references the container still holds (the
// runtime's exit releases them first in a normal run) are dropped, so that a
// container torn down early does not leak its plug-ins.
PluginContainer::~PluginContainer()
{
    for (const auto& plugin : *m_plugins) {
        IOrvanePlugin* object = plugin ? plugin->instance : nullptr;
        if (!object) continue;
        // Cleared before Release, so that plug-in code running inside Release no longer finds the
        // object through this entry, and an entry listed twice is released once.
        plugin->instance = nullptr;
        containerdetail::guardedPluginCall(s_logger, "PluginContainer::~PluginContainer", plugin->name, "Release",
                                           [&] { object->Release(); });
    }
}

// ---------------------------------------------------------------- start-up

int32_t PluginContainer::initializeAndLoadPlugins(IOmbrix* runtime, std::shared_ptr<IOmbrixConfig> config)
{
    // The return value is 0 in each case; failures show up in the log and as entries without an
    // object. The method maps must be fetched first because loadPlugins copies them. With no
    // configuration the remaining steps still run, on an empty list.
    if (config) {
        m_configConditionMethodMap = config->getConditionMethodMap();
        m_configActionMethodMap = config->getActionMethodMap();
        // Plug-in code (library constructors, providers, class factories,
        // initPlugin) runs only on the UI thread; there this runs at once.
        try {
            // Capturing `config` by reference is valid because the call blocks until the lambda
            // has run. If an exception ends loading halfway, lists already appended stay: a
            // failure in the full list leaves the core plug-ins usable.
            orvaneutils::WindowsMessageQueueHelper::dispatchForExecution_blockUntilExecutedTr1(
                [this, &config, runtime] { loadPlugins(config, runtime); });
        } catch (const std::exception& e) {
            logText(2, __LINE__, "PluginContainer::initializeAndLoadPlugins",
                    L"Loading the plugins did not complete: " + wide(e.what()));
        }
    } else {
        logNarrow(2, __LINE__, "PluginContainer::initializeAndLoadPlugins", "No configuration, no plugin is loaded.");
    }
    // Needs the instances that loading created, so it cannot move up. m_runtime is kept for
    // startNonCorePlugins, which initialises its plug-ins later.
    buildInterfaceMap();
    m_runtime = runtime;
    // Set before the core starts are posted: allPluginsInitialised() tells that the loading phase
    // is over, not that any startPlugin has run or that each plug-in succeeded.
    m_initialised.exchange(true);
    startCorePlugins();
    return 0;
}

// For each list, populateContext must come before loadAndInitializePlugins, since canLoadPlugin
// rejects entries whose providers were not injected, and addPlugins must come last, since it takes
// over the pruned list. During a core plug-in's initPlugin its own list is therefore not yet in
// m_plugins: getPluginById does not find it, while getPluginIdByModule already does. Core entries
// end up in front, so a lookup that stops at the first match prefers them.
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

// Prunes the caller's list in place and returns the result of the last loadplugin call, or E_FAIL
// if none was made. For example, with a null entry, A lacking a provider, B whose library does not
// open and C that loads, the list shrinks to B and C and the result is S_OK, because C came last.
HRESULT PluginContainer::loadAndInitializePlugins(OrvanePluginList plugins, IOmbrix* runtime, bool isCore)
{
    static const char* const kFunction = "PluginContainer::loadAndInitializePlugins";
    HRESULT result = E_FAIL;
    if (!plugins) return result;
    for (auto it = plugins->begin(); it != plugins->end();) {
        std::shared_ptr<OrvanePluginMetadata> plugin = *it;
        if (!plugin) {
            // erase returns the position of the following entry, so these branches must not
            // advance the iterator themselves.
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
        // A failed entry stays in the list without an object, which is why users of the list test
        // `instance` before calling a plug-in.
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

// `create` decides how far loading goes. A core entry gets its object at once; for others the
// library is only opened, S_OK is returned, and startNonCorePlugins creates the object when a mode
// needs it.
HRESULT PluginContainer::loadplugin(const std::shared_ptr<OrvanePluginMetadata>& plugin, bool create)
{
    static const char* const kFunction = "PluginContainer::loadplugin";
    containerdetail::OpenedLibrary library = containerdetail::openLibrary(plugin->dll, plugin->manifestDir);
    plugin->module = library.handle;
    if (!library.handle) {
        logText(2, __LINE__, kFunction,
                L"LoadLibrary failed when loading " +
                    (plugin->dll.empty() ? std::wstring(L"EMPTY PATH") : plugin->dll) + L", last error: " +
                    wide(library.error));
        return E_FAIL;
    }
    // getPluginIdByDllName compares against this canonical path. The module is registered before
    // createPlugin, so plug-in code running in DllGetClassObject can already be matched to its id.
    plugin->loadedPath = library.canonical;
    rememberModule(library.handle, plugin->pluginID);

    HRESULT hr = create ? createPlugin(plugin) : S_OK;
    if (debugEnabled()) logText(5, __LINE__, kFunction, L"Successfully loaded plugin " + plugin->dll);
    return hr;
}

void PluginContainer::rememberModule(void* handle, uint32_t pluginId)
{
    // The same library is registered under its dlopen handle and its link map address, so
    // getPluginIdByModule accepts either. Where both pointers are equal, the second emplace
    // changes nothing.
    const void* linkMap = containerdetail::linkMapOf(handle);
    std::lock_guard<std::mutex> lock(m_mutex);
    // emplace keeps the first entry: two entries of one library (a manifest
    // listed as core and in a mode) resolve to the earlier one.
    m_moduleIds.emplace(handle, static_cast<int32_t>(pluginId));
    if (linkMap) m_moduleIds.emplace(linkMap, static_cast<int32_t>(pluginId));
}

// Asks the library for its class factory and the factory for the object. On success
// plugin->instance holds the reference that CreateInstance returned, and the destructor releases
// it. An earlier instance would be overwritten without a Release, so call this only for an entry
// that has none, as startNonCorePlugins ensures.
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
                L"GetProcAddress for DllGetClassObject() failed on plugin " + plugin->dll + L". Error: " + wide(error));
        return E_FAIL;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(entry);

    IClassFactory* factory = nullptr;
    HRESULT hr = E_FAIL;
    bool ran = containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "DllGetClassObject", [&] {
        hr = getClassObject(plugin->classid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    });
    // The lambda may have set hr before it was cut short, so an incomplete call is forced to count
    // as a failure.
    if (!ran) hr = E_FAIL;
    // A success code with a null pointer must become a failure here, or CreateInstance below would
    // be called through null.
    if (SUCCEEDED(hr) && !factory) hr = E_POINTER;
    if (FAILED(hr)) {
        logNarrow(2, __LINE__, kFunction, "Calling DllGetClassObject() with error: " + std::to_string(hr));
        // A factory handed out along with an error code still carries a reference to give back.
        // After an incomplete call the pointer is not relied on and is left alone.
        if (factory && ran)
            containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "Release",
                                               [&] { factory->Release(); });
        return hr;
    }

    IOrvanePlugin* object = nullptr;
    ran = containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "CreateInstance", [&] {
        hr = factory->CreateInstance(nullptr, IID_IOrvanePlugin, reinterpret_cast<void**>(&object));
    });
    // Same treatment as for the factory: an incomplete call or a null object turns into an error,
    // and plugin->instance is set only when both checks pass.
    if (!ran) hr = E_FAIL;
    if (SUCCEEDED(hr) && !object) hr = E_POINTER;
    if (FAILED(hr)) {
        logNarrow(2, __LINE__, kFunction, "Calling CreateInstance failed with error: " + std::to_string(hr));
        if (object && ran)
            containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "Release",
                                               [&] { object->Release(); });
    } else {
        if (debugEnabled()) {
            // A 64-bit address takes at most 16 hex digits plus the terminator, 17 characters, so
            // it fits.
            char address[32];
            std::snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<uintptr_t>(object));
            logText(5, __LINE__, kFunction, L"Constructed plugin " + plugin->name + L", @:0x" + wide(address));
        }
        plugin->instance = object;
    }
    // Reached on success and failure alike, because the factory is needed only for this one
    // object. The created object lives on through its own reference.
    containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "Release", [&] { factory->Release(); });
    return hr;
}

// Does nothing for an entry without an object, so startNonCorePlugins can call it straight after
// createPlugin without looking at the result. The plug-in receives the context as a raw pointer,
// which m_context keeps alive.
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

// Posts the starts and returns without waiting, so S_OK means queued, not started. Once m_exiting
// is set nothing is posted and the result is E_FAIL.
HRESULT PluginContainer::startCorePlugins()
{
    static const char* const kFunction = "PluginContainer::startCorePlugins";
    if (m_exiting.load()) return E_FAIL;
    for (const auto& plugin : getPlugins()) {
        if (!plugin->instance || !plugin->isCore) continue;
        if (debugEnabled()) logText(5, __LINE__, kFunction, L"Posting invokeStartPlugin: " + plugin->name);
        // The posted lambda carries its own reference and its own copy of the name, so the object
        // survives until its start has run even if the container drops it first.
        CComPtr<IOrvanePlugin> object(plugin->instance);
        std::wstring name = plugin->name;
        orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([object, name]() mutable {
            containerdetail::guardedPluginCall(s_logger, "PluginContainer::invokeStartPlugin", name, "startPlugin",
                                               [&] { object->startPlugin(); });
            // Gives the reference back as soon as the start is done instead of whenever the queue
            // destroys the lambda. This call is why the lambda is mutable.
            object.Release();
        });
    }
    return S_OK;
}

// Creates, initialises and starts the plug-ins a mode names, directly on the calling thread, so
// call it on the UI thread. Entries that already have an object are skipped: if one mode names X
// and Y and a later one Y and Z, the second call starts only Z. An entry whose creation failed is
// tried again. An unknown mode changes nothing.
void PluginContainer::startNonCorePlugins(const std::wstring& productMode)
{
    static const char* const kFunction = "PluginContainer::startNonCorePlugins";
    if (!m_productModes) return;
    auto mode = m_productModes->find(productMode);
    if (mode == m_productModes->end()) return;
    OrvanePluginVector modePlugins = mode->second ? *mode->second : OrvanePluginVector();

    for (const auto& plugin : getPlugins()) {
        if (plugin->isCore || plugin->instance) continue;
        // Matches by name. Mode lists do not pass through the pruning of loadAndInitializePlugins,
        // hence the null test on `m`.
        bool named = std::any_of(modePlugins.begin(), modePlugins.end(),
                                 [&](const auto& m) { return m && m->name == plugin->name; });
        if (!named) continue;
        // The result is not needed: a failure leaves `instance` null, and the test below reports
        // it.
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
    // Makes the new objects visible to getPluginsForInterface. Until this point, including during
    // their own startPlugin, they are not found there.
    buildInterfaceMap();
}

// Rebuilt from nothing each time, so a second call does not list a plug-in twice. Only entries
// with an object are entered, and each list keeps the order of m_plugins.
void PluginContainer::buildInterfaceMap()
{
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

// Returns a copy so that callers can run plug-in code without holding m_mutex. That mutex is not
// recursive: a plug-in calling back into getPluginById while it was held would deadlock.
OrvanePluginVector PluginContainer::getPlugins()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return *m_plugins;
}

// The appended entries must not be null, because the lookups dereference each one without a test.
// loadAndInitializePlugins has removed null entries by then.
void PluginContainer::addPlugins(OrvanePluginList plugins)
{
    if (!plugins) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugins->insert(m_plugins->end(), plugins->begin(), plugins->end());
}

// Each returned pointer holds its own reference. Entries without an object are logged and left
// out, so the result can be shorter than the input.
std::vector<CComPtr<IOrvanePlugin>> PluginContainer::orvanePluginsToPointers(const OrvanePluginVector& plugins)
{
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
    // Works in two passes: collect the providers not tried before, then load them. Names are
    // compared in lower case, so "Foo.so" and "foo.so" count as one provider, opened with the
    // spelling and manifest folder of the entry that came first.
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
    // Marked as attempted before any is opened, whatever the outcome. A provider that fails for
    // the core list is not tried again for the full list, and plug-ins that need it are turned
    // down there too.
    for (const auto& p : collected)
        m_attemptedProviderNames.push_back(p.identity);

    for (const auto& provider : collected) {
        const std::wstring& name = provider.file;
        containerdetail::OpenedLibrary library = containerdetail::openLibrary(name, provider.manifestDir);
        if (!library.handle) {
            logText(2, __LINE__, kFunction, L"Context Provider could not be loaded: " + name);
            if (debugEnabled()) logText(5, __LINE__, kFunction, L"Context Provider load error: " + wide(library.error));
            continue;
        }
        logText(4, __LINE__, kFunction, L"Context Provider Loaded: " + name);
        // Kept even if the injection below fails, so that unloadContextProviders can close the
        // library.
        m_providerModules.push_back(library.handle);

        std::string error;
        auto getFactory =
            reinterpret_cast<OrvaneGetFactoryFn>(containerdetail::findSymbol(library.handle, "GetFactory", error));
        if (!getFactory) {
            logText(2, __LINE__, kFunction, L"Context Provider does not contain injection method: " + name);
            continue;
        }
        logText(4, __LINE__, kFunction, L"Context Provider Injection: " + name);
        // Any exception ends in the handlers of this iteration, so one failing provider does not
        // keep the following ones from being tried.
        try {
            const wchar_t* factoryName = nullptr;
            uintptr_t value = 0;
            getFactory(&factoryName, &value);
            if (!factoryName) {
                // The context takes no null name; such a provider delivered nothing.
                logText(2, __LINE__, kFunction, L"Context Provider returned no name from injection method: " + name);
                continue;
            }
            // The context is given a BSTR copy, while the provider's own string is left alone. The
            // copy is freed on both the normal and the throwing path, so it is valid only while
            // set runs.
            BSTR copy = SysAllocString(factoryName);
            if (!copy) AtlThrow(E_OUTOFMEMORY);
            try {
                m_context->set(copy, value);
            } catch (...) {
                SysFreeString(copy);
                throw;
            }
            SysFreeString(copy);
            // Reached only after set has succeeded. canLoadPlugin looks for this name, so each
            // earlier exit leaves the plug-ins that need this provider excluded.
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

// Requires each listed provider to have been injected; the comparison ignores case because the
// injected names were stored in lower case. Conditions count only while an evaluator is installed,
// and only the answer "false", in any case, excludes the plug-in. With the answers "true", "" and
// "FALSE", the first two pass and the third rejects it.
bool PluginContainer::canLoadPlugin(std::shared_ptr<OrvanePluginMetadata> plugin)
{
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
        // Declared inside the loop so that each condition starts from an empty answer. If the call
        // throws, no earlier answer is mistaken for this one's.
        std::wstring answer;
        // A throwing evaluator gives no answer, which does not exclude the plug-in.
        containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "the condition evaluator",
                                           [&] { answer = evaluator->evaluate(condition); });
        if (orvaneutils::caseInsensitiveStringEquals(answer, L"false")) return false;
    }
    return true;
}

// Stores a plain pointer and takes no ownership: the evaluator must outlive its use here or be
// replaced by null first. Null lets each plug-in pass its conditions again.
void PluginContainer::setConditionEvaluator(IConditionEvaluator* evaluator) { m_conditionEvaluator.store(evaluator); }

// Call only when nothing uses provider code any more. Clearing the list makes a second call
// harmless, but the attempted names remain, so populateContext does not open these providers
// again.
void PluginContainer::unloadContextProviders()
{
    for (void* module : m_providerModules)
        ::dlclose(module);
    m_providerModules.clear();
}

// ---------------------------------------------------------------- queries

int32_t PluginContainer::reserved() { return 0; }

bool PluginContainer::isCurrentlyLoggingOut() { return !m_shutdownQueue.empty(); }

std::vector<CComPtr<IOrvanePlugin>> PluginContainer::getPluginsForInterface(GUID iid)
{
    // Uses find because operator[] would add an empty list for each unknown interface asked about.
    auto it = m_interfaceMap->find(iid);
    if (it == m_interfaceMap->end() || !it->second) return {};
    return orvanePluginsToPointers(*it->second);
}

CComPtr<IOrvanePlugin> PluginContainer::getPluginById(uint32_t pluginId)
{
    // Every directed facade call asks this: find the entry under the lock
    // without copying the list, and take the plug-in's reference after it.
    std::shared_ptr<OrvanePluginMetadata> found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& plugin : *m_plugins) {
            if (plugin->pluginID == pluginId) {
                found = plugin;
                break;
            }
        }
    }
    // An unknown id and a known entry without an object both give an empty pointer, so callers
    // have to test the result.
    return found ? CComPtr<IOrvanePlugin>(found->instance) : CComPtr<IOrvanePlugin>();
}

// Counts objects, not opened libraries: three core plug-ins with objects plus five others whose
// libraries are merely open give 3.
uint32_t PluginContainer::nrPluginsLoaded()
{
    OrvanePluginVector plugins = getPlugins();
    return static_cast<uint32_t>(
        std::count_if(plugins.begin(), plugins.end(), [](const auto& p) { return p->instance != nullptr; }));
}

int32_t PluginContainer::getPluginIdByDllName(const std::wstring& path)
{
    if (path.empty()) return -1;
    // Resolved in the same form as loadedPath, so differently spelled paths to one file can match.
    // When no canonical path is found, the text is compared as given. Entries whose library never
    // opened have an empty loadedPath and are passed over.
    std::wstring canonical = orvaneutils::FileUtils::getCanonicalPath(path);
    const std::wstring& key = canonical.empty() ? path : canonical;
    for (const auto& plugin : getPlugins())
        if (!plugin->dll.empty() && !plugin->loadedPath.empty() && plugin->loadedPath == key)
            return static_cast<int32_t>(plugin->pluginID);
    return -1;
}

// Matches the exact handle or link map address recorded by rememberModule; an address somewhere
// inside the library is not recognised. Null and unknown modules give -1.
int32_t PluginContainer::getPluginIdByModule(const void* module)
{
    if (!module) return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_moduleIds.find(module);
    return it == m_moduleIds.end() ? -1 : it->second;
}

std::shared_ptr<UiRuleMap> PluginContainer::getConditionMethodMap() { return m_conditionMethodMap; }

std::shared_ptr<UiRuleMap> PluginContainer::getActionMethodMap() { return m_actionMethodMap; }

bool PluginContainer::allPluginsInitialised() { return m_initialised.load(); }

// Answers 0 for a core plug-in, 1 for another one and 2 for an unknown id. The first entry
// decides, so an id present in both the core and the full list is judged by its core entry.
int32_t PluginContainer::getPluginKind(uint32_t pluginId)
{
    for (const auto& plugin : getPlugins())
        if (plugin->pluginID == pluginId) return plugin->isCore ? 0 : 1;
    return 2;
}

// ---------------------------------------------------------------- later work

bool PluginContainer::shutdownNextPlugin(bool)
{
    // The flag is a function-local static, so the record appears once per process for this slot,
    // however many containers exist.
    static std::atomic<bool> said{false};
    logNotAvailable(said, "PluginContainer::shutdownNextPlugin");
    return false;
}

int32_t PluginContainer::loginPlugins()
{
    static std::atomic<bool> said{false};
    logNotAvailable(said, "PluginContainer::loginPlugins");
    return 0;
}

int32_t PluginContainer::broadcast(BSTR)
{
    static std::atomic<bool> said{false};
    logNotAvailable(said, "PluginContainer::broadcast");
    return 0;
}

int32_t PluginContainer::prepareShutdown(bool* ok)
{
    static std::atomic<bool> said{false};
    logNotAvailable(said, "PluginContainer::prepareShutdown");
    // Nothing was asked, so nothing may be shut down.
    if (ok) *ok = false;
    return 0;
}

HRESULT PluginContainer::invokePlugin(uint32_t, BSTR, int32_t, int32_t)
{
    static std::atomic<bool> said{false};
    logNotAvailable(said, "PluginContainer::invokePlugin");
    return E_NOTIMPL;
}

int32_t PluginContainer::notifyAppStateChanged(int32_t)
{
    static std::atomic<bool> said{false};
    logNotAvailable(said, "PluginContainer::notifyAppStateChanged");
    return 0;
}

int32_t PluginContainer::fireDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct>, BSTR)
{
    static std::atomic<bool> said{false};
    logNotAvailable(said, "PluginContainer::fireDefaultAction");
    return 0;
}

void PluginContainer::onDestroyComplete(uint32_t)
{
    static std::atomic<bool> said{false};
    logNotAvailable(said, "PluginContainer::onDestroyComplete");
}

void PluginContainer::OnCommandLineReceived(const qel::SecureString&, std::shared_ptr<void>)
{
    static std::atomic<bool> said{false};
    logNotAvailable(said, "PluginContainer::OnCommandLineReceived");
}
