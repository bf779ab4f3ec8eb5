// A class factory for plug-in libraries, driven by a table of the classes
// the library makes.
//
//   class MyPlugin final : public ombrix_sdk::ComObject<
//                              ombrix_sdk::Interface<IOrvanePlugin, IID_IOrvanePlugin>> { ... };
//   static const ombrix_sdk::ClassEntry kClasses[] = {
//       {makeGuid("{...}"), &ombrix_sdk::createObject<MyPlugin>},
//   };
//   OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
//   {
//       return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
//   }
//
// Every out-pointer is set to null first; null arguments are refused with
// E_POINTER; an unknown class with CLASS_E_CLASSNOTAVAILABLE, aggregation
// with CLASS_E_NOAGGREGATION. Each factory and object is reference counted
// and deletes itself with its last Release. Any thread.
#pragma once

#include <cstddef>
#include <new>

#include "com/com.h"
#include "ombrix/comobject.h"

namespace ombrix_sdk {

typedef HRESULT (*CreateFn)(REFIID riid, void** ppv);

// Makes a T (which must start with a reference count of one, as every
// ComObject does) and hands out the interface `riid`; the creation reference
// is dropped either way.
template <class T>
HRESULT createObject(REFIID riid, void** ppv)
{
    T* object = new (std::nothrow) T();
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

struct ClassEntry {
    CLSID clsid;
    CreateFn create;
};

class ClassFactory final : public ComObject<Interface<IClassFactory, IID_IClassFactory>> {
public:
    explicit ClassFactory(CreateFn create) : m_create(create) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return m_create(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ~ClassFactory() override = default;
    CreateFn m_create;
};

template <size_t N>
HRESULT getClassObject(const ClassEntry (&table)[N], REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (const ClassEntry& entry : table) {
        if (entry.clsid != clsid) continue;
        ClassFactory* factory = new (std::nothrow) ClassFactory(entry.create);
        if (!factory) return E_OUTOFMEMORY;
        HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace ombrix_sdk
