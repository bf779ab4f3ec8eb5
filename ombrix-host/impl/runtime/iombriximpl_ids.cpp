// IOmbrixImpl: unique and qualified object IDs, and which plug-in called.
#include "impl/runtime/iombriximpl.h"

#include <atomic>

#include "ombrix-host/iplugincontainer.h"

namespace {

// Shared by every runtime object of the process; 0 when the library loads.
std::atomic<uint32_t> uniqueIdCounter{0};

}  // namespace

// ---------------------------------------------------------------- caller identification

int32_t IOmbrixImpl::getCallerPluginId(const void* returnAddress)
{
    // The locked pointer keeps the container alive for the whole search; once the container has
    // gone the answer is -1.
    std::shared_ptr<IPluginContainer> container = m_pluginContainer.lock();
    return container ? CallerCache::find(*container, returnAddress) : -1;
}

// ---------------------------------------------------------------- IDs

uint32_t IOmbrixImpl::newUniqueId()
{
    uint32_t current = uniqueIdCounter.load();
    uint32_t next;
    do {
        // Runs from 1 up to 0xFFFFFF, so an id fits the low 24 bits of a qualified id, then
        // restarts at 1024. A failed exchange reloads current, and next is worked out again from
        // it.
        next = current >= 0xFFFFFFu ? 1024u : current + 1;
    } while (!uniqueIdCounter.compare_exchange_weak(current, next));
    // 1023 + 1 also gives 1024, so the replaced value is tested too; only a real wrap counts.
    if (next == 1024u && current >= 0xFFFFFFu) m_idWrapCount.fetch_add(1);
    return next;
}

void IOmbrixImpl::setUniqueIdCounterForTesting(uint32_t value) { uniqueIdCounter.store(value); }

uint32_t IOmbrixImpl::getWrapCount() { return m_idWrapCount.load(); }

uint32_t IOmbrixImpl::getLocalId(uint32_t id) { return id & 0xFFFFFFu; }

uint32_t IOmbrixImpl::makeQualifiedId(uint32_t pluginId, uint32_t localId)
{
    // A larger local id would spill into the plug-in's top byte. Plug-in 3 with local id 5 gives
    // 0x03000005.
    if (localId >= 0x1000000u) return 0;
    return (pluginId << 24) | localId;
}

void IOmbrixImpl::splitQualifiedId(uint32_t id, uint32_t* pluginId, uint32_t* localId)
{
    if (pluginId) *pluginId = id >> 24;
    if (localId) *localId = id & 0xFFFFFFu;
}
