// PluginContainer: loading the configured plug-in libraries, creating, initialising and starting the plug-ins.
#include "impl/container/plugincontainer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <utility>

#include "com/bstr.h"
#include "impl/container/internal/plugincontainerhelpers.h"
#include "impl/container/internal/pluginguard.h"
#include "impl/container/libraryloader.h"
#include "impl/logsource.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"

using namespace containerdetail;

OMBRIX_LOG_SOURCE(ombrixlog::kPluginContainer);

// Returns 0 even when loading failed; a failure shows only in the log and in which plug-ins have
// an object afterwards.
int32_t PluginContainer::initializeAndLoadPlugins(IOmbrix* runtime, std::shared_ptr<IOmbrixConfig> config)
{
    // Plug-in code (library constructors, providers, class factories,
    // initPlugin) and the container's UI-thread state are touched only on the
    // UI thread; there this runs at once, from another thread the caller waits.
    try {
        // Capturing config by reference relies on this call blocking until the lambda has run. A
        // dispatch that returned early would leave the reference dangling.
        orvaneutils::WindowsMessageQueueHelper::dispatchForExecution_blockUntilExecutedTr1(
            [this, &config, runtime] { initializeOnUiThread(runtime, config); });
    } catch (const std::exception& e) {
        OMBRIX_LOG(s_logger, 2, "PluginContainer::initializeAndLoadPlugins",
                   L"Loading the plugins did not complete: " + wide(e.what()));
    }
    return 0;
}

void PluginContainer::initializeOnUiThread(IOmbrix* runtime, const std::shared_ptr<IOmbrixConfig>& config)
{
    OMBRIX_ASSERT_UI_THREAD();
    if (config) {
        try {
            // Caught here as well as in the caller so that the steps below still run. If the
            // second half of loadPlugins throws, the core plug-ins already added are still mapped
            // and started.
            loadPlugins(config, runtime);
        } catch (const std::exception& e) {
            OMBRIX_LOG(s_logger, 2, "PluginContainer::initializeAndLoadPlugins",
                       L"Loading the plugins did not complete: " + wide(e.what()));
        }
    } else {
        OMBRIX_LOG(s_logger, 2, "PluginContainer::initializeAndLoadPlugins", "No configuration, no plugin is loaded.");
    }
    // Must come after loadPlugins, because it is built from the plug-in list and takes only
    // entries that hold an object by now.
    buildInterfaceMap();
    // Kept for startNonCorePlugins, which initialises its plug-ins long after this call. The core
    // plug-ins have already been given the runtime as an argument.
    m_runtime = runtime;
    // Set whether or not loading succeeded, and before the core plug-ins are started: it marks
    // that the loading phase is over, not that each plug-in works.
    m_initialised.exchange(true);
    startCorePlugins();
}

// Handles the core list completely before the full list. Within each, the order matters: providers
// first, because canLoadPlugin requires them; then loading, which removes unusable entries from
// the list; then addPlugins, which publishes what remains.
void PluginContainer::loadPlugins(const std::shared_ptr<IOmbrixConfig>& config, IOmbrix* runtime)
{
    m_uiRules.load(config->getConditionMethodMap(), config->getActionMethodMap());
    // The configuration's libraries mostly share a few folders.
    containerdetail::FolderListing listing;

    OrvanePluginList core = config->getCorePlugins();
    if (!core) core = std::make_shared<OrvanePluginVector>();
    populateContext(core);
    loadAndInitializePlugins(core, runtime, true);
    addPlugins(core);

    m_productModes = config->getProductModes();

    OrvanePluginList all = config->getAllPlugins();
    if (!all) all = std::make_shared<OrvanePluginVector>();
    populateContext(all);
    // With false, the libraries are opened but no object is created. That waits until
    // startNonCorePlugins is called with a product mode that names the plug-in.
    loadAndInitializePlugins(all, runtime, false);
    addPlugins(all);
}

// Edits the given list in place. Null entries and those failing canLoadPlugin are erased, while an
// entry whose library or object failed stays, without an object. The result is that of the last
// load attempted, or E_FAIL if there was none. For A (prerequisite missing), B (loads) and C
// (library not found), the list ends as B, C and the result is E_FAIL.
HRESULT PluginContainer::loadAndInitializePlugins(OrvanePluginList plugins, IOmbrix* runtime, bool isCore)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::loadAndInitializePlugins";
    HRESULT result = E_FAIL;
    if (!plugins) return result;
    for (auto it = plugins->begin(); it != plugins->end();) {
        std::shared_ptr<OrvanePluginMetadata> plugin = *it;
        if (!plugin) {
            it = plugins->erase(it);
            continue;
        }
        // Asked before the library is opened, so that no code of an excluded plug-in runs, not
        // even its library constructors.
        if (!canLoadPlugin(plugin)) {
            OMBRIX_LOG(s_logger, 2, kFunction,
                       L"Did not attempt to load plugin " + plugin->dll +
                           L" as not all the prerequisites have been met.");
            it = plugins->erase(it);
            continue;
        }
        if (debugEnabled()) OMBRIX_LOG(s_logger, 5, kFunction, L"Attempting to load plugin " + plugin->dll);
        result = loadplugin(plugin, isCore);
        if (FAILED(result)) {
            OMBRIX_LOG(s_logger, 2, kFunction, L"Error while calling loadplugin on " + plugin->name);
        } else if (isCore) {
            // Core plug-ins initialise on the UI thread, each before the next
            // entry is looked at (a core plug-in may install the condition
            // evaluator that decides the later entries).
            // The loading runs on the UI thread (initializeOnUiThread), so
            // the call is made here, without a task of its own.
            invokeInitPlugin(runtime, plugin);
        }
        ++it;
    }
    return result;
}

// Opens the library and, when `create` is set, also makes the plug-in object. Without `create`,
// success means only that the library is open.
HRESULT PluginContainer::loadplugin(const std::shared_ptr<OrvanePluginMetadata>& plugin, bool create)
{
    static const char* const kFunction = "PluginContainer::loadplugin";
    containerdetail::OpenedLibrary library = containerdetail::openLibrary(plugin->dll, plugin->manifestDir);
    // Stored even when null: startNonCorePlugins may later call createPlugin on this entry, which
    // checks the handle and fails cleanly.
    plugin->module = library.handle;
    if (!library.handle) {
        OMBRIX_LOG(s_logger, 2, kFunction,
                   L"LoadLibrary failed when loading " +
                       (plugin->dll.empty() ? std::wstring(L"EMPTY PATH") : plugin->dll) + L", last error: " +
                       orvaneutils::toWidePath(library.error));
        OMBRIX_LOG(s_logger, 2, kFunction,
                   L"The library of plugin " + plugin->name + L" was not loaded: " +
                       containerdetail::describeSearch(library) + L".");
        return E_FAIL;
    }
    plugin->loadedPath = std::move(library.canonical);
    // Done before createPlugin, so a module lookup made while the plug-in's own factory or
    // constructor runs can already find its ID.
    rememberModule(library.handle, plugin->pluginID);

    HRESULT hr = create ? createPlugin(plugin) : S_OK;
    if (debugEnabled()) OMBRIX_LOG(s_logger, 5, kFunction, L"Successfully loaded plugin " + plugin->dll);
    return hr;
}

void PluginContainer::rememberModule(void* handle, uint32_t pluginId)
{
    // Looked up before the lock is taken, which keeps the lock to the table update. Both the
    // handle and the link map are inserted because getPluginIdByModule accepts either one.
    const void* linkMap = containerdetail::linkMapOf(handle);
    orvaneutils::LockGuard lock(m_mutex);
    // The first ID stays: two entries of one library (a manifest listed as
    // core and in a mode) resolve to the earlier one.
    m_moduleIds.insert(handle, static_cast<int32_t>(pluginId));
    if (linkMap) m_moduleIds.insert(linkMap, static_cast<int32_t>(pluginId));
    // Renewed after the inserts: if the stamp changed first, a reader could store an old "not
    // found" answer under the new stamp and keep it.
    renewModuleGeneration();
}

// Goes through the usual COM steps: DllGetClassObject gives a class factory, and CreateInstance
// gives the object. The entry's instance is set only if both succeed; otherwise it is left as it
// was and a failure code is returned. Each call into the library runs in a guard, so an exception
// there becomes a failure code as well.
HRESULT PluginContainer::createPlugin(const std::shared_ptr<OrvanePluginMetadata>& plugin)
{
    static const char* const kFunction = "PluginContainer::createPlugin";
    std::string error;
    // Without a handle dlsym would search every loaded library and might
    // create another plug-in's object.
    void* entry = plugin->module ? containerdetail::findSymbol(plugin->module, "DllGetClassObject", error) : nullptr;
    if (!plugin->module) error = "library not loaded";
    if (!entry) {
        OMBRIX_LOG(s_logger, 2, kFunction,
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
    // After an exception hr may hold anything the call managed to assign, so it is overwritten.
    // The next line turns a success code with a null factory into E_POINTER, which lets everything
    // below rely on SUCCEEDED meaning a usable pointer.
    if (!ran) hr = E_FAIL;
    if (SUCCEEDED(hr) && !factory) hr = E_POINTER;
    // What a factory's refusal was about: the plug-in, its file, its class ID
    // and the code as Windows writes it.
    auto refusal = [&](const wchar_t* call) {
        char code[16];
        // The cast is needed because HRESULT is signed and %X takes an unsigned value. E_FAIL
        // prints as 0x80004005: ten characters plus the terminator, which fits the buffer.
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        OMBRIX_LOG(s_logger, 2, kFunction,
                   std::wstring(call) + L" of plugin " + plugin->name + L" (" +
                       (plugin->loadedPath.empty() ? plugin->dll : plugin->loadedPath) + L", class ID " +
                       StringFromGUID(plugin->classid) + L") failed with HRESULT " + wide(code) + L".");
    };
    if (FAILED(hr)) {
        OMBRIX_LOG(s_logger, 2, kFunction, "Calling DllGetClassObject() with error: " + std::to_string(hr));
        refusal(L"DllGetClassObject()");
        // Some factories set the pointer and still report failure; that reference is given back.
        // If the call threw, the pointer cannot be relied on and is left alone.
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
        OMBRIX_LOG(s_logger, 2, kFunction, "Calling CreateInstance failed with error: " + std::to_string(hr));
        refusal(L"CreateInstance");
        if (object && ran)
            containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "Release",
                                               [&] { object->Release(); });
    } else {
        if (debugEnabled()) {
            char address[32];
            std::snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<uintptr_t>(object));
            OMBRIX_LOG(s_logger, 5, kFunction, L"Constructed plugin " + plugin->name + L", @:0x" + wide(address));
        }
        // Takes over the reference CreateInstance returned, without another AddRef. The container
        // owes exactly one Release for it, which its destructor makes if the object is still held
        // then.
        plugin->instance = object;
    }
    // Runs whether or not CreateInstance succeeded, since the factory is not needed again and the
    // object holds its own reference.
    containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "Release", [&] { factory->Release(); });
    return hr;
}

void PluginContainer::invokeInitPlugin(IOmbrix* runtime, const std::shared_ptr<OrvanePluginMetadata>& plugin)
{
    static const char* const kFunction = "PluginContainer::invokeInitPlugin";
    if (debugEnabled()) OMBRIX_LOG(s_logger, 5, kFunction, L"Calling initPlugin: " + plugin->name);
    IOrvanePlugin* object = plugin->instance;
    // Lets startNonCorePlugins call this straight after createPlugin without checking the result.
    // If initPlugin throws, the guard logs it and the entry keeps its object, so the plug-in is
    // still started later.
    if (!object) return;
    IOrvaneContext* context = m_context.get();
    containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "initPlugin",
                                       [&] { object->initPlugin(runtime, context); });
}

// Hands each core plug-in's startPlugin to the message queue helper as a task of its own. S_OK
// therefore says that the starts were handed over, not that they succeeded. Nothing is started
// once the shutdown road is exiting.
HRESULT PluginContainer::startCorePlugins()
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::startCorePlugins";
    if (m_road.isExiting()) return E_FAIL;
    for (const auto& plugin : getPlugins()) {
        if (!plugin->instance || !plugin->isCore) continue;
        if (debugEnabled()) OMBRIX_LOG(s_logger, 5, kFunction, L"Posting invokeStartPlugin: " + plugin->name);
        // Adds a reference that travels with the task, so the object stays alive until startPlugin
        // has run even if the entry's instance is cleared first.
        CComPtr<IOrvanePlugin> object(plugin->instance);
        // The entry, for its name: a name is never changed once read.
        orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionTr1([object, plugin]() mutable {
            containerdetail::guardedPluginCall(s_logger, "PluginContainer::invokeStartPlugin", plugin->name,
                                               "startPlugin", [&] { object->startPlugin(); });
            // Drops the reference at a known point, right after the start, and not whenever the
            // helper destroys the task. This is why the lambda is mutable.
            object.Release();
        });
    }
    return S_OK;
}

// Creates, initialises and starts, one plug-in after another, the non-core entries named by the
// product mode. An unknown mode, or a call before the modes are loaded, changes nothing.
void PluginContainer::startNonCorePlugins(const std::wstring& productMode)
{
    OMBRIX_ASSERT_UI_THREAD();
    static const char* const kFunction = "PluginContainer::startNonCorePlugins";
    if (!m_productModes) return;
    auto mode = m_productModes->find(productMode);
    if (mode == m_productModes->end()) return;
    // A copy, so that plug-in code called in the loop cannot disturb the list being searched. A
    // mode with a null list counts as naming no plug-ins.
    OrvanePluginVector modePlugins = mode->second ? *mode->second : OrvanePluginVector();

    for (const auto& plugin : getPlugins()) {
        // An entry that already has an object is skipped, so calling this again for the same mode,
        // or for one that shares plug-ins with it, does not create them twice.
        if (plugin->isCore || plugin->instance) continue;
        // Matches by name, because the mode's list may hold different metadata objects from those
        // in the plug-in list.
        bool named = std::any_of(modePlugins.begin(), modePlugins.end(),
                                 [&](const auto& m) { return m && m->name == plugin->name; });
        if (!named) continue;
        // The result is not looked at: plugin->instance stays null on failure, invokeInitPlugin
        // then does nothing, and the else branch below logs the failed start.
        createPlugin(plugin);
        invokeInitPlugin(m_runtime, plugin);
        if (debugEnabled()) OMBRIX_LOG(s_logger, 5, kFunction, L"Calling startPlugin (non core): " + plugin->name);
        if (IOrvanePlugin* object = plugin->instance) {
            containerdetail::guardedPluginCall(s_logger, kFunction, plugin->name, "startPlugin",
                                               [&] { object->startPlugin(); });
        } else {
            OMBRIX_LOG(s_logger, 2, kFunction, L"Failed to start Plugin (non core): " + plugin->name);
        }
    }
    // Needed because the map leaves out entries without an object, and the ones created above had
    // none when it was last built. It is rebuilt once, after the loop, so a plug-in looking up an
    // interface during its own startPlugin does not yet find the plug-ins created in this call.
    buildInterfaceMap();
}
