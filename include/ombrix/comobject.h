// ComObject: the IUnknown part of a plug-in object (or of any COM object a
// plug-in hands out), so that the class itself holds only its own methods.
//
//   class MyPlugin final
//       : public ombrix_sdk::ComObject<ombrix_sdk::Interface<IOrvanePlugin, IID_IOrvanePlugin>,
//                                      ombrix_sdk::Interface<IOrvaneToolbarEvents, IID_IOrvaneToolbarEvents>> {
//   public:
//       HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix*, IOrvaneContext*) override { ... }
//       ...                                   // the slots of both interfaces, nothing of IUnknown
//   };
//
// What it promises:
//   - The object starts with one reference, owned by whoever created it
//     (ombrix_sdk::createObject in pluginclassfactory.h hands it on); the
//     Release that drops the last reference deletes the object.
//   - QueryInterface answers exactly the interfaces listed, IID_IUnknown (as
//     the first listed interface, so that every IUnknown pointer of one object
//     compares equal), and whatever queryOtherInterface answers. It adds one
//     reference to what it hands out. The out-pointer is set to null before
//     anything else; a null out-pointer is refused with E_POINTER and any
//     other interface with E_NOINTERFACE.
//   - AddRef and Release may be called on any thread (the count is atomic);
//     each returns the count after its change, for tests and diagnostics only.
// It never locks, never logs and never throws.
//
// List each interface once, each with its own IID; every SDK interface derives
// directly from IUnknown. The destructor is virtual and protected: only
// Release destroys the object (make the final class's destructor private or
// protected too, if it declares one).
#pragma once

#include <atomic>
#include <type_traits>

#include "com/com.h"

namespace ombrix_sdk {

// One entry of ComObject's interface list: the interface and its IID.
template <class I, IID Id>
struct Interface {
    static_assert(std::is_base_of_v<IUnknown, I>, "a COM interface derives from IUnknown");
    using type = I;
    static constexpr IID iid = Id;
};

template <class First, class... Rest>
class ComObject : public First::type, public Rest::type... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        void* found = riid == IID_IUnknown ? static_cast<IUnknown*>(static_cast<typename First::type*>(this))
                                           : find<First, Rest...>(riid);
        if (!found) found = queryOtherInterface(riid);
        if (!found) return E_NOINTERFACE;
        *ppv = found;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // acq_rel: the thread that deletes sees every write made before the
        // other threads' last Release.
        ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

    // For an interface that is not in the list (an object made of parts whose
    // set is known only at run time): the interface pointer, or null to refuse.
    // What it returns must live on this object's reference count; the caller
    // adds the reference. Called only for IIDs the list does not answer.
    virtual void* queryOtherInterface(REFIID) { return nullptr; }

private:
    template <class Entry, class... More>
    void* find(REFIID riid)
    {
        if (riid == Entry::iid) return static_cast<typename Entry::type*>(this);
        if constexpr (sizeof...(More) > 0) return find<More...>(riid);
        return nullptr;
    }

    std::atomic<ULONG> m_refs{1};
};

}  // namespace ombrix_sdk
