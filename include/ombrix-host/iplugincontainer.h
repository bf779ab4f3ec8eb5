// IPluginContainer: what the host object, the runtime object, the event
// dispatcher and the facade methods need of the plug-in container.
//
// Threads: unless a method says otherwise it is called on the user-interface
// thread only (debug builds assert it): the plug-in objects, the interface
// map, the rule maps and the shutdown road belong to that thread. The slots
// marked "Any thread" touch only the plug-in list (under the container's lock,
// which is never held while a plug-in is called) or atomic state.
//
// Ownership: the container is owned through std::shared_ptr (the host object
// holds it, the runtime object and events hold it weakly or strongly). It
// keeps the runtime pointer it is given without a reference. Plug-in objects
// handed out as CComPtr carry one reference of the caller's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/com.h"
#include "ombrix-host/iombrixconfig.h"
#include "ombrix-host/uirulemap.h"
#include "ombrix/iconditionevaluator.h"
#include "ombrix/iorvaneplugin.h"
#include "ombrix-host/pluginreflist.h"

struct IOmbrix;
struct OrvaneSelectionContextStruct;
class UiRules;

class IPluginContainer {
public:
    // 0
    virtual ~IPluginContainer() = default;
    // 1. Loads the configuration's plug-ins, creates and initialises the core
    //    ones (each initPlugin on the UI thread, one after the other) and posts
    //    their starts. Always 0. Called on another thread it runs on the UI
    //    thread and returns once it has.
    virtual int32_t initializeAndLoadPlugins(IOmbrix* runtime, std::shared_ptr<IOmbrixConfig> config) = 0;
    // 2. Kept for the slot order; does nothing. Always 0.
    virtual int32_t reserved() = 0;
    // 3. Frees the context-provider libraries (their values stay in the context).
    virtual void unloadContextProviders() = 0;
    // 4. Logs out and destroys the next plug-in of a running shutdown; true
    //    while more remain.
    virtual bool shutdownNextPlugin(bool logoutOnly) = 0;
    // 5. True while a shutdown is being worked off. Any thread.
    virtual bool isCurrentlyLoggingOut() = 0;
    // 6. Creates, initialises and starts the mode's non-core plug-ins that do
    //    not run yet, on the calling thread.
    virtual void startNonCorePlugins(const std::wstring& productMode) = 0;
    // 7. Tells every running plug-in of the login. 0.
    virtual int32_t loginPlugins() = 0;
    // 8. Hands the text to every running plug-in. 0.
    virtual int32_t broadcast(BSTR message) = 0;
    // 9. Asks every running plug-in whether it may shut down and, when all
    //    agree, fills the shutdown queue. `*ok` tells the answer. 0.
    virtual int32_t prepareShutdown(bool* ok) = 0;
    // 10. The plug-in's onDelegateLocal; E_FAIL when no running plug-in has the ID.
    virtual HRESULT invokePlugin(uint32_t pluginId, BSTR text, int32_t first, int32_t second) = 0;
    // 11. Every running plug-in's onAppStateChanged. 0.
    virtual int32_t notifyAppStateChanged(int32_t state) = 0;
    // 12. The running plug-ins' onDefaultAction, in order, until one handles it. 0.
    virtual int32_t fireDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR text) = 0;
    // 13. The running plug-ins whose manifests name the interface, in list
    //     order, each with one reference (an entry listed twice comes twice).
    virtual std::vector<CComPtr<IOrvanePlugin>> getPluginsForInterface(GUID iid) = 0;
    // 14. The plug-in with that ID with one reference, or null.
    virtual CComPtr<IOrvanePlugin> getPluginById(uint32_t pluginId) = 0;
    // 15. How many entries hold a plug-in object.
    virtual uint32_t nrPluginsLoaded() = 0;
    // 16. The ID of the first entry (in list order) whose library was loaded
    //     from the file `path` names (compared as canonical paths), or -1.
    //     Any thread.
    virtual int32_t getPluginIdByDllName(const std::wstring& path) = 0;
    // 17 and 18. The container's own rule maps (shared, not copied).
    virtual std::shared_ptr<UiRuleMap> getConditionMethodMap() = 0;
    virtual std::shared_ptr<UiRuleMap> getActionMethodMap() = 0;
    // 19. True once the plug-ins are loaded and the interface map is built.
    //     Any thread.
    virtual bool allPluginsInitialised() = 0;
    // 20. A plug-in that deferred its destruction reports it done.
    virtual void onDestroyComplete(uint32_t pluginId) = 0;
    // 21. Installs the evaluator of load conditions (null switches it off);
    //     not owned. Any thread.
    virtual void setConditionEvaluator(IConditionEvaluator* evaluator) = 0;
    // 22. 0 core plug-in, 1 non-core plug-in, 2 no entry with that ID. Any thread.
    virtual int32_t getPluginKind(uint32_t pluginId) = 0;
    // After the slot table: the ID of the first entry whose library is the
    // loaded object `module` designates (its dlopen handle, or its link map as
    // _dl_find_object reports it for a code address), or -1. Any thread; a
    // few nanoseconds, since it runs on every facade call.
    virtual int32_t getPluginIdByModule(const void* module)
    {
        (void)module;
        return -1;
    }
    // A stamp of what getPluginIdByModule answers: it changes whenever a
    // library is added to the table or a plug-in is taken out, and no two
    // containers of the process ever give the same stamp. While it stays, an
    // answer may be kept; 0 means the answers may change at any time and
    // must not be kept. Any thread.
    virtual uint64_t moduleGeneration() { return 0; }
    // What getPluginsForInterface hands out (the same plug-ins in the same
    // order, one reference each, the same records for entries without an
    // object), appended to `out` instead of a new vector. UI thread.
    virtual void appendPluginsForInterface(const GUID& iid, PluginRefList& out)
    {
        for (const CComPtr<IOrvanePlugin>& plugin : getPluginsForInterface(iid)) out.push_back(plugin.p);
    }

    // After the slot table: the rules object behind slots 17 and 18, which
    // the facades' rule step and rule registration use; null for a container
    // that keeps none, whose rules are then read from those two slots. UI
    // thread.
    virtual UiRules* uiRules() { return nullptr; }

    // The one shutdown event a shutdown works with. Two such events queued at
    // once would each find the other queued and only renew itself, so a
    // request claims the event before it asks the plug-ins: the claim
    // succeeds (answers PendingShutdown::None) when no event is pending, and
    // otherwise changes nothing and answers the kind of the pending one. The
    // event gives the claim back when it ends; an exit's is kept from its last
    // step on, until the runtime exits. Any thread.
    enum class PendingShutdown : int32_t { None = 0, Exit = 1, SignOut = 2 };
    virtual PendingShutdown claimShutdownEvent(bool signOut)
    {
        (void)signOut;
        return PendingShutdown::None;
    }
    virtual PendingShutdown pendingShutdownEvent() { return PendingShutdown::None; }
    virtual void releaseShutdownEvent() {}
};
