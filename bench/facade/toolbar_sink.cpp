// A toolbar implementer that only counts what it receives.
#include <atomic>

#include "ombrix/iorvanetoolbar.h"
#include "ombrix/sdk.h"
#include "pluginbase.h"

namespace {

// One total for the whole loaded library, shared by every Sink in it. Nothing here resets it, so
// the calls of one phase are the difference between two SinkReceived readings: 5 before and 8
// after means 3 calls.
std::atomic<long> g_received{0};

class Sink final : public test_plugin::PluginBase, public IOrvaneToolbar {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Both bases lead to IUnknown, so a direct cast would be ambiguous. Answering through
        // IOrvanePlugin each time also gives the object one stable IUnknown pointer, which COM
        // uses to compare identity.
        if (riid == IID_IUnknown || riid == IID_IOrvanePlugin) *ppv = static_cast<IOrvanePlugin*>(this);
        else if (riid == IID_IOrvaneToolbar) *ppv = static_cast<IOrvaneToolbar*>(this);
        else return E_NOINTERFACE;
        // This reference belongs to the caller, who must release it; a failed query returns
        // earlier and adds none.
        AddRef();
        return S_OK;
    }
    TEST_PLUGIN_REFCOUNT();

    HRESULT STDMETHODCALLTYPE addToolbarButton(uint32_t, const wchar_t*, uint32_t, intptr_t, const wchar_t*,
                                               ToolbarButtonDescriptor, std::shared_ptr<void>, int32_t, int32_t) override
    {
        return count();
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButton(uint32_t, uint32_t, const wchar_t*, int32_t, intptr_t, bool, bool,
                                                  const wchar_t*, intptr_t, std::shared_ptr<void>) override
    {
        return count();
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonTextFields(uint32_t, uint32_t, const wchar_t*, const wchar_t*) override
    {
        return count();
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonImage(uint32_t, uint32_t, intptr_t, intptr_t, intptr_t, intptr_t) override
    {
        return count();
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonState(uint32_t, uint32_t, bool, bool) override { return count(); }
    HRESULT STDMETHODCALLTYPE removeToolbarButton(uint32_t, uint32_t) override { return count(); }
    HRESULT STDMETHODCALLTYPE setToolbarButtonFocus(uint32_t, uint32_t, bool) override { return count(); }
    HRESULT STDMETHODCALLTYPE setToolbarButtonPriority(uint32_t, uint32_t, intptr_t) override { return count(); }
    HRESULT STDMETHODCALLTYPE addToolbarStatusArea(uint32_t, const wchar_t*, uint32_t, const wchar_t*, intptr_t) override
    {
        return count();
    }
    HRESULT STDMETHODCALLTYPE removeToolbarStatusArea(uint32_t, uint32_t) override { return count(); }

private:
    // Private, so outside code can neither delete a Sink nor put one on the stack; its lifetime
    // follows the reference count.
    ~Sink() = default;
    static HRESULT count()
    {
        // Relaxed order still loses no increment when threads overlap, but the count says nothing
        // about the visibility of other data.
        g_received.fetch_add(1, std::memory_order_relaxed);
        return S_OK;
    }
};

// Same class ID as kSinkClassId in benchfiles.h, which goes into the manifests; change both
// together.
const ombrix_sdk::ClassEntry kClasses[] = {
    {makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}"), &ombrix_sdk::createObject<Sink>}};

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

OMBRIX_PLUGIN_EXPORT long SinkReceived() { return g_received.load(); }
