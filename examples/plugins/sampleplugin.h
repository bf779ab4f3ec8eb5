// What the sample plug-ins share: IOrvanePlugin with printed lifecycle, made
// of parts, and a line printer. A plug-in author's code would look the same:
// the SDK headers, one class per plug-in (its IUnknown from
// ombrix_sdk::ComObject), one DllGetClassObject.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

class SamplePlugin;

// One facade area of a sample plug-in, in a source file of its own
// (shell_toolbar.cpp, feature_toolbar.cpp, ...). The plug-in makes one of each
// part registered in its library; it answers QueryInterface for a part's
// interface with the part, whose IUnknown is the plug-in's.
class Part {
public:
    virtual ~Part() = default;
    // The interface pointer when the part implements `riid`, else null.
    virtual void* query(REFIID riid) = 0;
    // Called from the plug-in's startPlugin.
    virtual void onStart() {}

protected:
    explicit Part(SamplePlugin& owner) : owner(owner) {}
    SamplePlugin& owner;
};

typedef Part* (*PartFactory)(SamplePlugin& owner);

// The parts of this library (each library has its own list).
inline std::vector<PartFactory>& partFactories()
{
    static std::vector<PartFactory> factories;
    return factories;
}

struct PartRegistration {
    explicit PartRegistration(PartFactory factory) { partFactories().push_back(factory); }
};

// IOrvanePlugin with the lifecycle printed. It answers IOrvanePlugin itself
// and the interfaces of its parts; subclasses override the hooks they care
// about.
class SamplePlugin : public ombrix_sdk::ComObject<ombrix_sdk::Interface<IOrvanePlugin, IID_IOrvanePlugin>> {
public:
    explicit SamplePlugin(const char* name) : m_name(name)
    {
        for (PartFactory make : partFactories()) m_parts.emplace_back(make(*this));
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
        for (auto& part : m_parts) part->onStart();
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

    // A facade interface of the runtime; the caller releases it.
    template <class I>
    I* facade(REFIID iid)
    {
        I* out = nullptr;
        if (m_runtime) m_runtime->QueryInterface(iid, reinterpret_cast<void**>(&out));
        return out;
    }
    const char* name() const { return m_name; }
    IOmbrix* runtime() const { return m_runtime; }

protected:
    ~SamplePlugin() override = default;
    virtual void onInit() {}
    virtual void onStart() {}

    // The parts' interfaces, which are known only once the library's parts
    // have registered.
    void* queryOtherInterface(REFIID riid) override
    {
        for (const auto& part : m_parts)
            if (void* found = part->query(riid)) return found;
        return nullptr;
    }

    const char* m_name;
    IOmbrix* m_runtime = nullptr;

private:
    std::vector<std::unique_ptr<Part>> m_parts;
};

// A part that implements interface I; its IUnknown is the owner's.
template <class I>
class PartOf : public Part, public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return owner.QueryInterface(riid, ppv); }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner.Release(); }
    void* query(REFIID riid) override { return riid == m_iid ? static_cast<I*>(this) : nullptr; }

protected:
    PartOf(SamplePlugin& owner, REFIID iid) : Part(owner), m_iid(iid) {}
    void say(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        sample::say(owner.name(), "%s", text);
    }

private:
    IID m_iid;
};

}  // namespace sample

// Registers a part class of this library: SAMPLE_PART(ShellToolbar)
#define SAMPLE_PART(Class)                                                    \
    static const sample::PartRegistration registration##Class(                \
        [](sample::SamplePlugin& owner) -> sample::Part* { return new Class(owner); })

// One class per library: DllGetClassObject for `Class` under `clsidText`.
#define SAMPLE_PLUGIN_ENTRY(Class, clsidText)                                                       \
    static const ombrix_sdk::ClassEntry kSampleClasses[] = {                                         \
        {makeGuid(clsidText), &ombrix_sdk::createObject<Class>}};                                    \
    OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)          \
    {                                                                                                \
        return ombrix_sdk::getClassObject(kSampleClasses, clsid, riid, ppv);                         \
    }
