// IOmbrixImpl: its identity (QueryInterface, the reference count) and the requests
// it queues or carries to the UI thread.
#include "impl/runtime/iombriximpl.h"

#include <memory>
#include <string>
#include <vector>

#include "impl/prt/orvaneanalytics.h"
#include "impl/runtime/internal/iombriximplhelpers.h"
#include "impl/runtime/runtimeevents.h"
#include "impl/container/shutdownroad.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/plugineventdispatcher.h"

namespace {

// The runtime's interface table, in the order QueryInterface compares.
struct InterfaceEntry {
    const IID* iid;
    // Turns the object into the pointer for this interface. Each base can lie at its own offset in
    // the object, so one plain address would not do for all entries.
    void* (*cast)(IOmbrixImpl*);
};

// The void* must be made from an I*, after static_cast has adjusted the address; a cast back from
// void* adjusts nothing.
template <class I>
void* as(IOmbrixImpl* self)
{
    return static_cast<I*>(self);
}

// Going through Mixin first selects that mixin's own interface base. A direct cast would be
// ambiguous if two mixins carried the same interface type.
template <class Mixin>
void* asMixin(IOmbrixImpl* self)
{
    return static_cast<typename Mixin::Interface*>(static_cast<Mixin*>(self));
}

// IUnknown and IOmbrix, then every facade in class-table order. Where two
// facades share an IID the earlier one answers.
const std::vector<InterfaceEntry>& interfaceTable()
{
    // Built once, on first use; the language makes that initialisation thread-safe, and the table
    // is const afterwards, so lookups need no lock.
    static const std::vector<InterfaceEntry> table = [] {
        // IUnknown is answered with the IOmbrix pointer, so a query for it through different
        // interfaces gives one address, which COM clients compare to tell whether two pointers are
        // the same object.
        std::vector<InterfaceEntry> entries{{&IID_IUnknown, &as<IOmbrix>}, {&IID_IOmbrix, &as<IOmbrix>}};
        RuntimeFacades::forEachMixin([&]<class Mixin>() {
            // A list entry without an Interface type adds no row.
            if constexpr (requires { typename Mixin::Interface; })
                entries.push_back({&Mixin::iid, &asMixin<Mixin>});
        });
        return entries;
    }();
    return table;
}

// The container when the notifications it gates may be queued: it still
// exists and has finished loading the plug-ins. Nothing is logged otherwise.
std::shared_ptr<IPluginContainer> notificationGate(const std::weak_ptr<IPluginContainer>& weak,
                                                   const std::shared_ptr<PluginEventDispatcher>& dispatcher)
{
    // The strong reference is taken before the check and handed to the caller, so the container
    // cannot go away between the check and the queuing. Callers use m_dispatcher without another
    // test because a null one already fails here.
    std::shared_ptr<IPluginContainer> container = weak.lock();
    if (!container || !dispatcher || !container->allPluginsInitialised()) return nullptr;
    return container;
}

}  // namespace

IOmbrixImpl::IOmbrixImpl(QELLoggerHandle logger, uint32_t runtimeThreadId, std::weak_ptr<IPluginContainer> container,
                         std::shared_ptr<PluginEventDispatcher> dispatcher, std::shared_ptr<OrvanePrt> prt)
    : facade::FacadeRuntime(std::move(container), std::move(dispatcher), runtimeThreadId),
      m_logger(logger),
      m_prt(std::move(prt))
{
    // Created in the body, when the bases and members are ready, because it receives this object.
    // The count is still 0 here: a paired AddRef and Release during construction would go 0, 1, 0
    // and delete the object.
    m_analytics = new OrvaneAnalytics(this);
}

// Private, so the object ends through Release. The body runs before the members are destroyed, so
// m_analytics goes while they still exist.
IOmbrixImpl::~IOmbrixImpl()
{
    delete m_analytics;
    m_analytics = nullptr;
}

HRESULT IOmbrixImpl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    for (const InterfaceEntry& entry : interfaceTable()) {
        // Compares the IID values, not the pointers, and stops at the first match.
        if (*entry.iid == riid) {
            *ppv = entry.cast(this);
            // The caller owns this reference. For the first query after construction it takes the
            // count from 0 to 1.
            AddRef();
            return S_OK;
        }
    }
    *ppv = nullptr;
    // The out pointer is null on this path, so a caller that ignores the result does not use a
    // stale one.
    return E_NOINTERFACE;
}

ULONG IOmbrixImpl::AddRef() { return m_refCount.fetch_add(1) + 1; }

ULONG IOmbrixImpl::Release()
{
    // fetch_sub returns the old count: with 1 held, left is 0 and the object is deleted. left is a
    // local, so returning it after the delete touches no member, and only one thread can see the
    // 0.
    ULONG left = m_refCount.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

// ---------------------------------------------------------------- notifications

HRESULT IOmbrixImpl::startNonCorePluginsForMode()
{
    // The mode as the caller set it, also when the start runs later.
    std::wstring mode = getProductMode();
    // The container is looked up when the body runs, not when it is posted. If it has gone by
    // then, nothing starts, though the caller has already received S_OK.
    return onUiThread([mode](IOmbrixImpl& self) {
        if (std::shared_ptr<IPluginContainer> container = self.m_pluginContainer.lock())
            container->startNonCorePlugins(mode);
    });
}

// Does not use notificationGate: a login is queued even while plug-ins are still loading, and S_OK
// comes back also when there is no container or dispatcher.
HRESULT IOmbrixImpl::notifyLogin()
{
    if (std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock())
        if (m_dispatcher) m_dispatcher->enqueueEvent(std::make_shared<notifyLoginEvent>(container));
    return S_OK;
}

HRESULT IOmbrixImpl::sendBroadcast(const wchar_t* message)
{
    std::shared_ptr<IPluginContainer> container = notificationGate(m_pluginContainer, m_dispatcher);
    if (!container) return E_FAIL;
    // SysAllocString gives null for null, so a null copy means lack of memory only when there was
    // a message. A null message is queued as null.
    BSTR copy = SysAllocString(message);
    if (message && !copy) return E_OUTOFMEMORY;
    m_dispatcher->enqueueEvent(std::make_shared<sendBroadcastEvent>(container, copy));
    return S_OK;
}

HRESULT IOmbrixImpl::delegateLocal(const wchar_t* text, int32_t first, int32_t second)
{
    // Read in the slot itself: inside a helper it would point into the host's own code instead of
    // the plug-in that called.
    const void* returnAddress = __builtin_return_address(0);
    std::shared_ptr<IPluginContainer> container = notificationGate(m_pluginContainer, m_dispatcher);
    if (!container) return E_FAIL;
    // An unknown caller, -1, becomes 4294967295 in the unsigned id and the event is still queued.
    uint32_t caller = static_cast<uint32_t>(getCallerPluginId(returnAddress));
    BSTR copy = SysAllocString(text);
    if (text && !copy) return E_OUTOFMEMORY;
    m_dispatcher->enqueueEvent(std::make_shared<DelegateLocalEvent>(container, caller, copy, first, second));
    return S_OK;
}

HRESULT IOmbrixImpl::defaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context, const wchar_t* text)
{
    std::shared_ptr<IPluginContainer> container = notificationGate(m_pluginContainer, m_dispatcher);
    if (!container) return E_FAIL;
    BSTR copy = SysAllocString(text);
    if (text && !copy) return E_OUTOFMEMORY;
    m_dispatcher->enqueueEvent(std::make_shared<defaultActionEvent>(container, context, copy));
    return S_OK;
}

HRESULT IOmbrixImpl::appStateChanged(int32_t state)
{
    std::shared_ptr<IPluginContainer> container = notificationGate(m_pluginContainer, m_dispatcher);
    if (!container) return E_FAIL;
    m_dispatcher->enqueueEvent(std::make_shared<appStateChangedEvent>(container, state));
    return S_OK;
}

// ---------------------------------------------------------------- shutdown, sign-out, relaunch

ShutdownRoad::Runtime IOmbrixImpl::roadRuntime() const
{
    return ShutdownRoad::Runtime{m_pluginContainer, m_dispatcher, m_prt, m_logger};
}

HRESULT IOmbrixImpl::requestShutdown(bool silent)
{
    // silent is captured by value because the body may run after this call has returned. S_OK
    // therefore says nothing about how the exit went.
    return onUiThread([silent](IOmbrixImpl& self) { ShutdownRoad::requestExit(self.roadRuntime(), silent, false); });
}

HRESULT IOmbrixImpl::requestSignOut()
{
    return onUiThread([](IOmbrixImpl& self) { ShutdownRoad::requestSignOut(self.roadRuntime()); });
}

HRESULT IOmbrixImpl::requestRelaunch()
{
    return onUiThread([](IOmbrixImpl& self) { ShutdownRoad::requestRelaunch(self.roadRuntime()); });
}

HRESULT IOmbrixImpl::destroyComplete()
{
    // Unlike the three requests above, this runs on the calling thread. The caller's id may be the
    // converted -1 here too.
    const void* returnAddress = __builtin_return_address(0);
    uint32_t caller = static_cast<uint32_t>(getCallerPluginId(returnAddress));
    ShutdownRoad::destroyComplete(roadRuntime(), caller);
    return S_OK;
}
