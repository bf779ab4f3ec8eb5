// The table from a loaded object (a dlopen handle, or the link map that
// _dl_find_object reports for a code address) to the plug-in ID whose
// library it is. Every facade call reads it to tell which plug-in called, so a
// lookup takes no lock and allocates nothing.
//
// Open addressing with linear probing over slots whose key and value are
// atomics; a key is written after its value, so a reader that sees the key
// sees the value. Entries are never removed (plug-in libraries stay loaded)
// and the first ID given for a key stays. When half the slots are used, a
// table twice the size is filled and published whole; the tables it replaces
// are kept until the owner goes, so a reader that still holds one reads a
// valid, if older, table. Growing doubles, so all tables together take at
// most twice the slots of the last one.
//
// Threads: insert is called by one writer at a time (the owner's lock);
// find may be called on any thread at any time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace containerdetail {

class ModuleIdTable {
public:
    ModuleIdTable() { grow(kInitialSlots); }
    ModuleIdTable(const ModuleIdTable&) = delete;
    ModuleIdTable& operator=(const ModuleIdTable&) = delete;

    // -1 when the key was never inserted.
    int32_t find(const void* key) const
    {
        if (!key) return -1;
        const Table* table = m_current.load(std::memory_order_acquire);
        for (size_t i = slotOf(key, table->mask);; i = (i + 1) & table->mask) {
            const void* k = table->slots[i].key.load(std::memory_order_acquire);
            if (k == key) return table->slots[i].id.load(std::memory_order_relaxed);
            if (!k) return -1;
        }
    }

    // Keeps the first ID of a key. One writer at a time.
    void insert(const void* key, int32_t id)
    {
        if (!key) return;
        Table* table = m_tables.back().get();
        if ((m_used + 1) * 2 > table->mask + 1) {
            grow((table->mask + 1) * 2);
            table = m_tables.back().get();
        }
        if (place(*table, key, id)) ++m_used;
    }

private:
    static constexpr size_t kInitialSlots = 64;

    struct Slot {
        std::atomic<const void*> key{nullptr};
        std::atomic<int32_t> id{-1};
    };
    struct Table {
        explicit Table(size_t size) : mask(size - 1), slots(new Slot[size]) {}
        size_t mask;
        std::unique_ptr<Slot[]> slots;
    };

    static size_t slotOf(const void* key, size_t mask)
    {
        // Objects are at least 16-byte aligned; mix the higher bits down.
        auto bits = reinterpret_cast<uintptr_t>(key);
        bits ^= bits >> 17;
        bits *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(bits >> 32) & mask;
    }

    // False when the key was there already.
    static bool place(Table& table, const void* key, int32_t id)
    {
        for (size_t i = slotOf(key, table.mask);; i = (i + 1) & table.mask) {
            const void* k = table.slots[i].key.load(std::memory_order_relaxed);
            if (k == key) return false;
            if (!k) {
                table.slots[i].id.store(id, std::memory_order_relaxed);
                table.slots[i].key.store(key, std::memory_order_release);
                return true;
            }
        }
    }

    void grow(size_t size)
    {
        auto next = std::make_unique<Table>(size);
        if (!m_tables.empty()) {
            const Table& old = *m_tables.back();
            for (size_t i = 0; i <= old.mask; ++i)
                if (const void* k = old.slots[i].key.load(std::memory_order_relaxed))
                    place(*next, k, old.slots[i].id.load(std::memory_order_relaxed));
        }
        m_current.store(next.get(), std::memory_order_release);
        m_tables.push_back(std::move(next));
    }

    std::atomic<const Table*> m_current{nullptr};
    std::vector<std::unique_ptr<Table>> m_tables;  // the writer's
    size_t m_used = 0;                              // the writer's
};

}  // namespace containerdetail
