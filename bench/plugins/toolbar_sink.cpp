// A toolbar implementer that only counts what it receives, and the loops
// through which the benchmarks make their calls from inside a plug-in.
//
// The loops live in the plug-in library so that every call leaves plug-in
// code, exactly as a plug-in's own call would: the host identifies the caller
// from the return address. The same loop serves the system (the runtime's
// facade) and the baseline (a plug-in's own IOrvaneToolbar), so both sides run
// the same calling code.
//
// Every call is counted with one relaxed atomic increment: the implementer's
// whole work, on both sides of every comparison, and the same as when the
// goals were set. Everything here runs on the UI thread.
#include <atomic>
#include <cstdint>
#include <ctime>

#include "ombrix/iombrix.h"
#include "ombrix/iorvanetoolbar.h"
#include "ombrix/sdk.h"

namespace {

std::atomic<long> g_received{0};
uint32_t g_lastCommandId = 0;
int64_t g_startedAtNs = 0;
IOmbrix* g_runtime = nullptr;
IOrvaneToolbar* g_facade = nullptr;  // the runtime's, one reference held

int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

HRESULT received(uint32_t commandId)
{
    g_received.fetch_add(1, std::memory_order_relaxed);
    g_lastCommandId = commandId;
    return S_OK;
}

class Sink final : public IOrvanePlugin, public IOrvaneToolbar {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOrvanePlugin) *ppv = static_cast<IOrvanePlugin*>(this);
        else if (riid == IID_IOrvaneToolbar) *ppv = static_cast<IOrvaneToolbar*>(this);
        else return E_NOINTERFACE;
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
        g_runtime = runtime;
        // A plug-in asks for the facades it uses once, as a real one would.
        runtime->QueryInterface(IID_IOrvaneToolbar, reinterpret_cast<void**>(&g_facade));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE startPlugin() override
    {
        g_startedAtNs = monotonicNs();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE destroy(bool*) override
    {
        dropFacade();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE loggedOut() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE loggedIn() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE canShutdown(bool*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onBroadcast(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onDelegateLocal(BSTR, int32_t, int32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct>, BSTR, bool*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onAppStateChanged(int32_t) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE addToolbarButton(uint32_t, const wchar_t*, uint32_t commandId, intptr_t, const wchar_t*,
                                               ToolbarButtonDescriptor, std::shared_ptr<void>, int32_t, int32_t) override
    {
        return received(commandId);
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButton(uint32_t, uint32_t commandId, const wchar_t*, int32_t, intptr_t, bool,
                                                  bool, const wchar_t*, intptr_t, std::shared_ptr<void>) override
    {
        return received(commandId);
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonTextFields(uint32_t, uint32_t commandId, const wchar_t*,
                                                            const wchar_t*) override
    {
        return received(commandId);
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonImage(uint32_t, uint32_t commandId, intptr_t, intptr_t, intptr_t,
                                                       intptr_t) override
    {
        return received(commandId);
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonState(uint32_t, uint32_t commandId, bool, bool) override
    {
        return received(commandId);
    }
    HRESULT STDMETHODCALLTYPE removeToolbarButton(uint32_t, uint32_t commandId) override { return received(commandId); }
    HRESULT STDMETHODCALLTYPE setToolbarButtonFocus(uint32_t, uint32_t commandId, bool) override
    {
        return received(commandId);
    }
    HRESULT STDMETHODCALLTYPE setToolbarButtonPriority(uint32_t, uint32_t commandId, intptr_t) override
    {
        return received(commandId);
    }
    HRESULT STDMETHODCALLTYPE addToolbarStatusArea(uint32_t, const wchar_t*, uint32_t statusAreaId, const wchar_t*,
                                                   intptr_t) override
    {
        return received(statusAreaId);
    }
    HRESULT STDMETHODCALLTYPE removeToolbarStatusArea(uint32_t, uint32_t statusAreaId) override
    {
        return received(statusAreaId);
    }

private:
    ~Sink() { dropFacade(); }
    static void dropFacade()
    {
        if (g_facade) g_facade->Release();
        g_facade = nullptr;
        g_runtime = nullptr;
    }
    std::atomic<ULONG> m_refs{1};
};

const ombrix_sdk::ClassEntry kClasses[] = {
    {makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}"), &ombrix_sdk::createObject<Sink>}};

}  // namespace

#ifdef OMBRIX_BENCH_CODE_PADDING
// Code the loops below must reach past: the library's text starts with this
// much filler, and the loops are placed after it.
#define OMBRIX_BENCH_STR_(x) #x
#define OMBRIX_BENCH_STR(x) OMBRIX_BENCH_STR_(x)
asm(".pushsection .text.bench_padding,\"ax\",@progbits\n"
    ".skip " OMBRIX_BENCH_STR(OMBRIX_BENCH_CODE_PADDING) ", 0x90\n"
    ".popsection\n");
#define OMBRIX_BENCH_LOOP __attribute__((section(".text.bench_loops"), noinline))
#else
#define OMBRIX_BENCH_LOOP __attribute__((noinline))
#endif

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

// The runtime's IOrvaneToolbar as this plug-in got it (borrowed), or null
// before initPlugin.
OMBRIX_PLUGIN_EXPORT IOrvaneToolbar* BenchToolbarFacade() { return g_facade; }

// `n` calls of removeToolbarButton on `target`, made from this library's code.
OMBRIX_PLUGIN_EXPORT OMBRIX_BENCH_LOOP void BenchRemoveButtonLoop(IOrvaneToolbar* target, uint32_t toolbarId,
                                                                  uint32_t commandId, long n)
{
    for (long i = 0; i < n; ++i) target->removeToolbarButton(toolbarId, commandId);
}

// `n` calls of addToolbarButton on `target` (empty descriptor, no data),
// made from this library's code.
OMBRIX_PLUGIN_EXPORT OMBRIX_BENCH_LOOP void BenchAddButtonLoop(IOrvaneToolbar* target, uint32_t toolbarId,
                                                               const wchar_t* toolbarType, uint32_t commandId,
                                                               const wchar_t* commandMetadata, long n)
{
    for (long i = 0; i < n; ++i)
        target->addToolbarButton(toolbarId, toolbarType, commandId, 0, commandMetadata, ToolbarButtonDescriptor(),
                                 nullptr, 0, 0);
}

// An address inside the loops above: a return address a call from them leaves.
OMBRIX_PLUGIN_EXPORT const void* BenchLoopCode() { return reinterpret_cast<const void*>(&BenchRemoveButtonLoop); }

OMBRIX_PLUGIN_EXPORT long SinkReceived() { return g_received.load(std::memory_order_relaxed); }
OMBRIX_PLUGIN_EXPORT uint32_t SinkLastCommandId() { return g_lastCommandId; }
// When startPlugin ran (CLOCK_MONOTONIC, ns), 0 before.
OMBRIX_PLUGIN_EXPORT int64_t SinkStartedAtNs() { return g_startedAtNs; }
