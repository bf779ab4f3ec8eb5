// The selection context of a default action (IOmbrix::defaultAction and
// IOrvanePlugin::onDefaultAction): what the user selected, as items with
// named properties.
//
// The context is shared by reference count between the runtime and plug-ins
// that were built separately, so the layouts below are fixed: members are
// never added, removed or reordered. It is always held through
// std::shared_ptr and never copied; whoever keeps the pointer keeps the
// context alive. The context owns its items and deletes them with itself.
//
// The property maps are ordered by comparing names code unit by code unit as
// unsigned numbers, whatever the locale, so every module iterates them in the
// same order.
//
// No locking: the context is filled before it is handed on, and readers on
// several threads must not change it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/bstr.h"
#include "com/com.h"
#include "qel/securestring.h"

// Orders BSTRs by their code units as unsigned numbers (embedded zeros
// included); a null BSTR is the empty text.
struct OrvaneBstrLess {
    bool operator()(const CComBSTR& a, const CComBSTR& b) const { return less(a.m_str, b.m_str); }
    static bool less(BSTR a, BSTR b)
    {
        std::wstring_view x(a ? a : L"", a ? SysStringLen(a) : 0);
        std::wstring_view y(b ? b : L"", b ? SysStringLen(b) : 0);
        size_t n = x.size() < y.size() ? x.size() : y.size();
        for (size_t i = 0; i < n; ++i)
            if (x[i] != y[i]) return static_cast<uint32_t>(x[i]) < static_cast<uint32_t>(y[i]);
        return x.size() < y.size();
    }
};

typedef std::map<CComBSTR, CComBSTR, OrvaneBstrLess> OrvaneBstrPropertyMap;
typedef std::map<CComBSTR, qel::SecureString, OrvaneBstrLess> OrvaneSecurePropertyMap;

// One selected thing. The runtime fills only the two property maps; the
// other members are for plug-ins and carry whatever they agree on.
struct OrvaneSelectionItem {
    CComBSTR text1;
    CComBSTR text2;
    CComBSTR text3;
    CComBSTR text4;
    CComBSTR text5;
    int32_t value = -1;
    CComBSTR text6;
    CComBSTR text7;
    CComBSTR text8;
    OrvaneBstrPropertyMap stringProperties;
    OrvaneSecurePropertyMap secureProperties;
    std::shared_ptr<void> data1;
    std::shared_ptr<void> data2;

    OrvaneSelectionItem() = default;
    OrvaneSelectionItem(const OrvaneSelectionItem&) = delete;
    OrvaneSelectionItem& operator=(const OrvaneSelectionItem&) = delete;

    // Sets the string property `name` (a copy of `value`; a null value stores
    // null). Throws CAtlException(E_OUTOFMEMORY) when a copy cannot be made.
    void setStringProperty(const wchar_t* name, const wchar_t* value)
    {
        CComBSTR copy(value);
        auto it = stringProperties.find(CComBSTR(name ? name : L""));
        if (it == stringProperties.end())
            it = stringProperties.emplace(CComBSTR(name ? name : L""), CComBSTR()).first;
        it->second = std::move(copy);
    }
    // Sets the secure property `name` to share `value`'s encrypted payload;
    // nothing is decrypted or encrypted again.
    void setSecureProperty(const wchar_t* name, qel::SecureString value)
    {
        secureProperties.insert_or_assign(CComBSTR(name ? name : L""), std::move(value));
    }
};

struct OrvaneSelectionContextStruct {
    OrvaneBstrPropertyMap properties;
    std::map<std::wstring, uintptr_t> values;
    // Owned; null entries are allowed and skipped when the context goes.
    std::vector<OrvaneSelectionItem*> items;
    // Owned; created empty with the context.
    OrvaneSelectionItem* extraItem = new OrvaneSelectionItem;
    std::shared_ptr<void> data1;
    bool flag = false;
    uintptr_t value = 0;
    std::shared_ptr<void> data2;

    OrvaneSelectionContextStruct() = default;
    OrvaneSelectionContextStruct(const OrvaneSelectionContextStruct&) = delete;
    OrvaneSelectionContextStruct& operator=(const OrvaneSelectionContextStruct&) = delete;
    ~OrvaneSelectionContextStruct()
    {
        for (OrvaneSelectionItem* item : items)
            delete item;
        delete extraItem;
        data2.reset();
        data1.reset();
    }
};
