// PluginContainer: owns the running plug-ins.
//
// It turns the configuration's entries into loaded libraries and live plug-in
// objects, hands each plug-in the runtime interface and the plug-in context,
// starts them, and keeps the plug-in list and the interface map through which
// the rest of the host reaches them.
//
// Threads: the container's state has two owners. The plug-in list and the
// table of loaded libraries are guarded by the container's lock (every walk
// works on a copy of the list; no plug-in is ever called with the lock held).
// Everything else (the interface map, the rule maps, the entries' plug-in
// objects, the context providers, the shutdown road) belongs to the UI
// thread: it is read and written only there, which debug builds assert.
// initializeAndLoadPlugins called on another thread runs on the UI thread and
// returns once it has; the other UI-thread slots must be called there (the
// runtime object carries a request made elsewhere to the UI thread). The
// queries that hand out no plug-in object (getPluginIdByDllName,
// getPluginIdByModule, getPluginKind, allPluginsInitialised,
// isCurrentlyLoggingOut) and setConditionEvaluator may be asked anywhere.
//
// Every call into a plug-in made in a loop runs in a guard: an exception is
// logged at level 2 with the plug-in's name and the loop goes on.
//
// Shutdown: the road slots (claimShutdownEvent, prepareShutdown,
// shutdownNextPlugin, onDestroyComplete, ...) reach the container's
// ShutdownRoad (impl/container/shutdownroad.h), which owns the shutdown queue and the
// pending destructions.
//
// Protocol-handler activation: after every login the container listens for
// the "-URI" parameter (orvaneutils::CommandLineHelper delivers it on the UI
// thread) and, while logged in, fires the default action for it at once.
//
// Ownership: create it with std::make_shared (it hands out weak references to
// itself). It holds one reference on each plug-in object it created and drops
// those still held when it is destroyed. Plug-in libraries are never closed; context-provider libraries are
// closed by unloadContextProviders. The runtime pointer and the condition
// evaluator are used without being owned.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "impl/container/moduleidtable.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/orvanepluginmetadata.h"
#include "impl/container/shutdownroad.h"
#include "impl/runtime/uirules.h"
#include "ombrix/iorvanecontext.h"
#include "orvaneutils/commandlineobserver.h"
#include "orvaneutils/lock.h"
#include "ombrix-host/hostexport.h"

// Orders GUIDs by Data1, Data2, Data3 (unsigned), then Data4 byte by byte.
struct GuidCmp {
    bool operator()(const GUID& a, const GUID& b) const
    {
        if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
        return false;
    }
};

typedef std::map<GUID, OrvanePluginList, GuidCmp> OrvaneInterfaceMap;

class OMBRIX_HOST_API PluginContainer : public IPluginContainer,
                                                               public std::enable_shared_from_this<PluginContainer>,
                                                               public orvaneutils::CommandLineObserver {
public:
    // An empty context makes the container use an OrvaneContext of its own.
    explicit PluginContainer(std::shared_ptr<IOrvaneContext> context = nullptr);
    ~PluginContainer() override;
    PluginContainer(const PluginContainer&) = delete;
    PluginContainer& operator=(const PluginContainer&) = delete;

    // IPluginContainer
    int32_t initializeAndLoadPlugins(IOmbrix* runtime, std::shared_ptr<IOmbrixConfig> config) override;
    int32_t reserved() override;
    void unloadContextProviders() override;
    bool shutdownNextPlugin(bool logoutOnly) override;
    bool isCurrentlyLoggingOut() override;
    void startNonCorePlugins(const std::wstring& productMode) override;
    int32_t loginPlugins() override;
    int32_t broadcast(BSTR message) override;
    int32_t prepareShutdown(bool* ok) override;
    HRESULT invokePlugin(uint32_t pluginId, BSTR text, int32_t first, int32_t second) override;
    int32_t notifyAppStateChanged(int32_t state) override;
    int32_t fireDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR text) override;
    std::vector<CComPtr<IOrvanePlugin>> getPluginsForInterface(GUID iid) override;
    CComPtr<IOrvanePlugin> getPluginById(uint32_t pluginId) override;
    uint32_t nrPluginsLoaded() override;
    int32_t getPluginIdByDllName(const std::wstring& path) override;
    std::shared_ptr<UiRuleMap> getConditionMethodMap() override;
    std::shared_ptr<UiRuleMap> getActionMethodMap() override;
    UiRules* uiRules() override;
    bool allPluginsInitialised() override;
    void onDestroyComplete(uint32_t pluginId) override;
    void setConditionEvaluator(IConditionEvaluator* evaluator) override;
    int32_t getPluginKind(uint32_t pluginId) override;

    PendingShutdown claimShutdownEvent(bool signOut) override;
    PendingShutdown pendingShutdownEvent() override;
    void releaseShutdownEvent() override;

    // Listens for the "-URI" parameter; queued after every login. UI thread.
    void registerCommandLineListener();

    // orvaneutils::CommandLineObserver
    void OnCommandLineReceived(const qel::SecureString& value, std::shared_ptr<void> context) override;

    // The ID of the first entry, in list order, whose library is the loaded
    // object `module` designates: its dlopen handle or its link map (as
    // glibc's _dl_find_object reports it for a code address). -1 for any
    // other object. No path work, one table lookup under the mutex: meant for
    // identifying the plug-in behind a call. Any thread.
    int32_t getPluginIdByModule(const void* module) override;
    uint64_t moduleGeneration() override;
    void appendPluginsForInterface(const GUID& iid, PluginRefList& out) override;

    // The snapshot: a copy of the plug-in list taken under the mutex.
    OrvanePluginVector getPlugins();
    void addPlugins(OrvanePluginList plugins);
    // Each entry's object with one added reference; an entry without one is
    // skipped with a level-2 message.
    std::vector<CComPtr<IOrvanePlugin>> orvanePluginsToPointers(const OrvanePluginVector& plugins);
    void buildInterfaceMap();
    HRESULT startCorePlugins();

    // Load prerequisites of one entry: its context providers delivered and no
    // condition evaluated to "false".
    bool canLoadPlugin(std::shared_ptr<OrvanePluginMetadata> plugin);
    // Loads and injects the context providers the list needs that were never tried.
    void populateContext(OrvanePluginList plugins);

    // Takes the entries without an object out of the interface map (only the
    // core ones when `keepNonCore`). UI thread.
    void prunePlugins(bool keepNonCore);
    // What the shutdown road needs of the login: whether the user is logged
    // in, the end of the login, and the rule maps put back to the
    // configuration's (rules registered at run time end with their login).
    bool isLoggedIn() const { return m_loggedIn.load(); }
    void setLoggedOut() { m_loggedIn.store(false); }
    void resetRuleMaps();
    static bool hasPluginId(std::shared_ptr<OrvanePluginMetadata> plugin, uint32_t pluginId);
    // Not core and still holding its object.
    static bool isPendingNonCorePlugin(std::shared_ptr<OrvanePluginMetadata> plugin);

    // The context handed to plug-ins.
    std::shared_ptr<IOrvaneContext> context() const { return m_context; }
    // The provider names (lower-cased) ever tried, and those that delivered.
    std::vector<std::wstring> attemptedProviderNames() const { return m_attemptedProviderNames; }
    std::vector<std::wstring> injectedProviderNames() const { return m_injectedProviderNames; }
    size_t loadedProviderCount() const { return m_providerModules.size(); }

private:
    void initializeOnUiThread(IOmbrix* runtime, const std::shared_ptr<IOmbrixConfig>& config);
    HRESULT loadAndInitializePlugins(OrvanePluginList plugins, IOmbrix* runtime, bool isCore);
    HRESULT loadplugin(const std::shared_ptr<OrvanePluginMetadata>& plugin, bool create);
    HRESULT createPlugin(const std::shared_ptr<OrvanePluginMetadata>& plugin);
    void invokeInitPlugin(IOmbrix* runtime, const std::shared_ptr<OrvanePluginMetadata>& plugin);
    void loadPlugins(const std::shared_ptr<IOmbrixConfig>& config, IOmbrix* runtime);
    void rememberModule(void* handle, uint32_t pluginId);

    std::shared_ptr<IOrvaneContext> m_context;  // set once by the constructor
    std::atomic<IConditionEvaluator*> m_conditionEvaluator{nullptr};
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_initialised{false};

    orvaneutils::Lock m_mutex;
    OrvanePluginList m_plugins OMBRIX_GUARDED_BY(m_mutex);
    // Loaded object -> plug-in ID, read on every facade call without a lock;
    // written under m_mutex.
    containerdetail::ModuleIdTable m_moduleIds;
    // The stamp of m_moduleIds' answers (see moduleGeneration): a fresh
    // process-wide number whenever a library is remembered or a plug-in is
    // pruned.
    std::atomic<uint64_t> m_moduleGeneration{0};
    void renewModuleGeneration();

    // UI thread.
    std::vector<void*> m_providerModules;
    std::vector<std::wstring> m_injectedProviderNames;
    std::vector<std::wstring> m_attemptedProviderNames;
    // The rules file's rules and those registered at run time; slots 17 and
    // 18 hand out its maps.
    UiRules m_uiRules;
    std::shared_ptr<OrvaneInterfaceMap> m_interfaceMap;
    IOmbrix* m_runtime = nullptr;
    std::shared_ptr<OrvaneProductModeMap> m_productModes;
    // The entries by plug-in ID, for the directed calls: no walk, no lock.
    std::vector<OrvanePluginMetadata*> m_byId;
    ShutdownRoad m_road;
};
