// CallerCache: the plug-in behind a return address, with the last calling
// library's address range kept for the next lookup.
//
// A facade call identifies its caller from the return address: the loaded
// object that contains it (_dl_find_object) and the container's table of
// plug-in libraries. Calls come in runs from one plug-in, so the range of the
// last object looked up and its answer are kept; an address inside that range
// is answered at once. The kept answer is used only while the container that
// gave it still shows the same module stamp (moduleGeneration): remembering a
// library or pruning plug-ins changes the stamp and so drops it, and a
// container that gives 0 is asked every time. Libraries are never unloaded
// while their range is kept, since plug-in libraries stay loaded and any other
// library loaded later renews the stamp when it is a plug-in's.
//
// Threads: one cache belongs to one thread (the runtime's keeps it for the
// runtime thread, where every facade call runs); it takes no lock.
#pragma once

#include <dlfcn.h>

#include <cstdint>

#include "ombrix-host/iplugincontainer.h"

class CallerCache {
public:
    // The ID of the plug-in whose library contains `returnAddress`, or -1:
    // an address in the lowest 64 KiB, one in no loaded object, or an object
    // that is no plug-in library of `container`.
    int32_t lookup(IPluginContainer& container, const void* returnAddress)
    {
        const auto address = reinterpret_cast<uintptr_t>(returnAddress);
        // Read before the lookup: a library remembered meanwhile renews it,
        // so the next call looks up again. A kept range never reaches into
        // the lowest 64 KiB.
        const uint64_t generation = container.moduleGeneration();
        if (generation != 0 && generation == m_generation && &container == m_container &&
            address - m_start < m_size)
            return m_id;
        struct dl_find_object found;
        int32_t id = -1;
        if (!locate(container, returnAddress, found, id)) return -1;
        if (generation != 0) {
            m_container = &container;
            m_generation = generation;
            m_start = reinterpret_cast<uintptr_t>(found.dlfo_map_start);
            m_size = reinterpret_cast<uintptr_t>(found.dlfo_map_end) - m_start;
            m_id = id;
        }
        return id;
    }

    // The same answer without a cache; any thread.
    static int32_t find(IPluginContainer& container, const void* returnAddress)
    {
        struct dl_find_object found;
        int32_t id = -1;
        return locate(container, returnAddress, found, id) ? id : -1;
    }

private:
    // False for an address in the lowest 64 KiB or in no loaded object;
    // otherwise `found` describes the object and `id` is its plug-in (-1 for
    // an object that is no plug-in library of `container`).
    static bool locate(IPluginContainer& container, const void* returnAddress, struct dl_find_object& found,
                       int32_t& id)
    {
        if ((reinterpret_cast<uintptr_t>(returnAddress) & ~uintptr_t{0xFFFF}) == 0) return false;
        if (_dl_find_object(const_cast<void*>(returnAddress), &found) != 0) return false;
        id = container.getPluginIdByModule(found.dlfo_link_map);
        return true;
    }

    const IPluginContainer* m_container = nullptr;
    uint64_t m_generation = 0;
    uintptr_t m_start = 0;
    uintptr_t m_size = 0;
    int32_t m_id = -1;
};
