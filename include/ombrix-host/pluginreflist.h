// PluginRefList: plug-in objects as the container hands them out, one
// reference each, in the container's order. The first entries are kept inside
// the list itself, so a list on the stack costs no allocation for the usual
// number of implementers of an interface; more go to the heap.
//
// The list owns its references: clear() and the destructor release them, in
// list order. It is not copyable and belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

#include "ombrix/iorvaneplugin.h"

class PluginRefList {
public:
    PluginRefList() noexcept = default;
    ~PluginRefList()
    {
        clear();
        if (m_items != m_inline) ::operator delete(m_items);
    }
    PluginRefList(const PluginRefList&) = delete;
    PluginRefList& operator=(const PluginRefList&) = delete;

    // Appends the plug-in with one added reference; a null one is not added.
    void push_back(IOrvanePlugin* plugin)
    {
        if (!plugin) return;
        if (m_size == m_capacity) grow();
        plugin->AddRef();
        m_items[m_size++] = plugin;
    }
    // Releases every reference, in list order; the list is empty afterwards.
    void clear()
    {
        size_t n = m_size;
        m_size = 0;
        for (size_t i = 0; i < n; ++i) m_items[i]->Release();
    }

    size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    IOrvanePlugin* operator[](size_t i) const noexcept { return m_items[i]; }
    IOrvanePlugin* const* begin() const noexcept { return m_items; }
    IOrvanePlugin* const* end() const noexcept { return m_items + m_size; }

private:
    static constexpr size_t kInline = 16;

    void grow()
    {
        size_t capacity = m_capacity * 2;
        auto** items = static_cast<IOrvanePlugin**>(::operator new(capacity * sizeof(IOrvanePlugin*)));
        std::memcpy(items, m_items, m_size * sizeof(IOrvanePlugin*));
        if (m_items != m_inline) ::operator delete(m_items);
        m_items = items;
        m_capacity = capacity;
    }

    IOrvanePlugin* m_inline[kInline];
    IOrvanePlugin** m_items = m_inline;
    size_t m_size = 0;
    size_t m_capacity = kInline;
};
