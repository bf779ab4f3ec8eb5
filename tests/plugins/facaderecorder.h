// Building blocks of the facade recorder plug-ins: plug-ins that implement
// facade interfaces and journal every call they receive, and that make facade
// calls on the runtime from inside their own library, so that the runtime
// identifies them as the caller.
//
// A recorder source lists each interface's methods once, as an X-macro of
// entries X(name, (parameters), (arguments)), and expands the list twice:
//   - in a ReceiverPart<I> with FACADE_RECORDER_RECEIVE: each method appends
//     a journal line "<plugin>\t<name>\t<thread>\t<ui>\t<arguments>" and
//     returns S_OK;
//   - in a CallerPart<I> with FACADE_RECORDER_FORWARD: each method journals
//     "calls:<name>", makes the same call on the runtime's facade I, then
//     journals "returned:<name>". Receiver lines between the two were
//     delivered inside the call; lines after "returned:" came later (queued).
// The lines go through pluginjournal.h, so ombrix_test::Journal
// (testplugins.h) reads them. Arguments are written by FacadeArgText: IDs (uint32_t) as 0x%08X,
// int32_t in decimal, bools as true/false, texts quoted or null, shared
// pointers as null or the address of their target; a recorder specialises
// FacadeArgText for its own argument types before it expands its lists.
//
// The library exports one C function that hands out its caller parts:
//   void* FacadeRecorderCaller(const GUID* iid)
// which returns the CallerPart for that interface (not reference counted,
// valid while the library is loaded) or null. A test resolves it with
// ombrix_test::loadedSymbol and calls the part's methods on the UI thread
// once the plug-in has been initialised (the part reaches the runtime through
// the IOmbrix the plug-in got in initPlugin).
//
// Everything here runs on the thread that calls it; plug-ins built from it
// are single-threaded like the facades they call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "ombrix/iombrix.h"
#include "ombrix/iorvaneplugin.h"
#include "orvaneutils/stringutils.h"
#include "pluginjournal.h"

namespace facade_recorder {

using test_plugin::journal;

// The runtime this library's plug-in was given (initPlugin); null before.
inline IOmbrix*& runtime()
{
    static IOmbrix* s_runtime = nullptr;
    return s_runtime;
}

}  // namespace facade_recorder

// How one argument is written into a journal line.
template <class T>
struct FacadeArgText;
template <>
struct FacadeArgText<uint32_t> {
    static std::string of(uint32_t v)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }
};
template <>
struct FacadeArgText<int32_t> {
    static std::string of(int32_t v) { return std::to_string(v); }
};
template <>
struct FacadeArgText<intptr_t> {
    static std::string of(intptr_t v) { return std::to_string(v); }
};
template <>
struct FacadeArgText<bool> {
    static std::string of(bool v) { return v ? "true" : "false"; }
};
template <>
struct FacadeArgText<const wchar_t*> {
    static std::string of(const wchar_t* v) { return v ? "\"" + orvaneutils::toString(v) + "\"" : "null"; }
};
template <class T>
struct FacadeArgText<std::shared_ptr<T>> {
    static std::string of(const std::shared_ptr<T>& v)
    {
        return v ? test_plugin::hex(reinterpret_cast<uintptr_t>(v.get())) : "null";
    }
};

namespace facade_recorder {

template <class... A>
std::string formatArgs(const A&... args)
{
    std::string out;
    ((out += (out.empty() ? "" : ",") + FacadeArgText<A>::of(args)), ...);
    return out;
}

// A receiving part of a plug-in object: interface I, whose IUnknown is the
// plug-in's.
template <class I>
class ReceiverPart : public I {
public:
    using Interface = I;
    explicit ReceiverPart(IUnknown& owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return m_owner.QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner.Release(); }

protected:
    ~ReceiverPart() = default;

private:
    IUnknown& m_owner;
};

// A calling part: interface I, forwarding to the runtime's I from inside this
// library. One static object per interface; it is not reference counted.
template <class I>
class CallerPart : public I {
public:
    using Interface = I;
    explicit CallerPart(const IID& iid) : m_iid(iid) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override
    {
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

protected:
    ~CallerPart() = default;

    // The runtime's facade, released when it goes out of scope (also when the
    // call throws).
    class Target {
    public:
        explicit Target(const IID& iid)
        {
            if (IOmbrix* r = runtime()) r->QueryInterface(iid, reinterpret_cast<void**>(&m_facade));
        }
        ~Target()
        {
            if (m_facade) m_facade->Release();
        }
        Target(const Target&) = delete;
        Target& operator=(const Target&) = delete;
        I* get() const { return m_facade; }

    private:
        I* m_facade = nullptr;
    };
    const IID& m_iid;
};

}  // namespace facade_recorder

// X(name, (parameters), (arguments)) expansions; see the header comment.
#define FACADE_RECORDER_RECEIVE(name, params, args)                                      \
    HRESULT STDMETHODCALLTYPE name params override                                       \
    {                                                                                    \
        ::facade_recorder::journal(#name, ::facade_recorder::formatArgs args);           \
        return S_OK;                                                                     \
    }

#define FACADE_RECORDER_FORWARD(name, params, args)                  \
    HRESULT STDMETHODCALLTYPE name params override                   \
    {                                                                \
        ::facade_recorder::journal("calls:" #name);                  \
        HRESULT result = E_NOINTERFACE;                              \
        {                                                            \
            Target target(m_iid);                                    \
            if (target.get()) result = target.get()->name args;      \
        }                                                            \
        ::facade_recorder::journal("returned:" #name);               \
        return result;                                               \
    }
