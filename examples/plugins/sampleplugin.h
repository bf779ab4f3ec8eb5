// What the sample plug-ins share: reference counting, IOrvanePlugin with
// printed lifecycle, and a line printer. A plug-in author's code would look
// the same: the SDK headers, one class per plug-in, one DllGetClassObject.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "ombrix/sdk.h"
#include "orvaneutils/stringutils.h"

namespace sample {

inline void say(const char* who, const char* format, ...)
{
    std::printf("[%s] ", who);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

inline std::string narrow(const wchar_t* text) { return text ? orvaneutils::toString(text) : std::string("(null)"); }

// IOrvanePlugin with the lifecycle printed. Subclasses answer their further
// interfaces in queryOther and override the hooks they care about.
class SamplePlugin : public IOrvanePlugin {
public:
    explicit SamplePlugin(const char* name) : m_name(name) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOrvanePlugin) *ppv = static_cast<IOrvanePlugin*>(this);
        else *ppv = queryOther(riid);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext*) override
    {
        m_runtime = runtime;
        say(m_name, "initPlugin");
        onInit();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE startPlugin() override
    {
        say(m_name, "startPlugin");
        onStart();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE destroy(bool*) override
    {
        say(m_name, "destroy");
        m_runtime = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE loggedOut() override
    {
        say(m_name, "loggedOut");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE loggedIn() override
    {
        say(m_name, "loggedIn");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE canShutdown(bool*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onBroadcast(BSTR message) override
    {
        say(m_name, "onBroadcast \"%s\"", narrow(message).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onDelegateLocal(BSTR, int32_t, int32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct>, BSTR, bool*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onAppStateChanged(int32_t) override { return S_OK; }

protected:
    virtual ~SamplePlugin() = default;
    virtual void* queryOther(REFIID) { return nullptr; }
    virtual void onInit() {}
    virtual void onStart() {}

    // A facade interface of the runtime; the caller releases it.
    template <class I>
    I* facade(REFIID iid)
    {
        I* out = nullptr;
        if (m_runtime) m_runtime->QueryInterface(iid, reinterpret_cast<void**>(&out));
        return out;
    }

    const char* m_name;
    IOmbrix* m_runtime = nullptr;

private:
    std::atomic<ULONG> m_refs{1};
};

}  // namespace sample

// One class per library: DllGetClassObject for `Class` under `clsidText`.
#define SAMPLE_PLUGIN_ENTRY(Class, clsidText)                                                       \
    static const ombrix_sdk::ClassEntry kSampleClasses[] = {                                         \
        {makeGuid(clsidText), &ombrix_sdk::createObject<Class>}};                                    \
    OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)          \
    {                                                                                                \
        return ombrix_sdk::getClassObject(kSampleClasses, clsid, riid, ppv);                         \
    }
