// A test plug-in that implements the toolbar facades and journals what it
// receives, and that makes toolbar calls through the runtime from its own code
// on request (so that the runtime identifies it as the caller). Built as
// toolbar_a.so and toolbar_b.so.
//
// Journal lines (see pluginjournal.h): "addToolbarButton" with
// "toolbar=<hex> command=<hex> type=<text> metadata=<text>", and
// "onToolbarCommandExecuted" with "command=<hex> id=<hex>".
// Entry points for tests (resolve them with dlsym on the loaded library):
//   ToolbarAddButton(toolbarId, commandId, type, metadata)          on the calling thread
//   ToolbarAddButtonFromWorker(...)  the same on a new thread; returns 1 and journals "refused" with the
//                                    exception's text when the runtime refused the call
#include <memory>
#include <stdexcept>
#include <thread>

#include "ombrix/iombrix.h"
#include "ombrix/iorvanetoolbar.h"
#include "ombrix/iorvanetoolbarevents.h"
#include "ombrix/sdk.h"
#include "pluginbase.h"
#include "pluginjournal.h"

using test_plugin::hex;
using test_plugin::journal;
using test_plugin::text;

namespace {

class ToolbarRecorder final : public test_plugin::PluginBase, public IOrvaneToolbar, public IOrvaneToolbarEvents {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOrvanePlugin) *ppv = static_cast<IOrvanePlugin*>(this);
        else if (riid == IID_IOrvaneToolbar) *ppv = static_cast<IOrvaneToolbar*>(this);
        else if (riid == IID_IOrvaneToolbarEvents) *ppv = static_cast<IOrvaneToolbarEvents*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    TEST_PLUGIN_REFCOUNT();


    HRESULT STDMETHODCALLTYPE addToolbarButton(uint32_t toolbarId, const wchar_t* toolbarType, uint32_t commandId,
                                               intptr_t, const wchar_t* commandMetadata, ToolbarButtonDescriptor,
                                               std::shared_ptr<void>, int32_t, int32_t) override
    {
        journal("addToolbarButton", "toolbar=" + hex(toolbarId) + " command=" + hex(commandId) +
                                        " type=" + text(toolbarType) + " metadata=" + text(commandMetadata));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButton(uint32_t, uint32_t, const wchar_t*, int32_t, intptr_t, bool, bool,
                                                  const wchar_t*, intptr_t, std::shared_ptr<void>) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonTextFields(uint32_t, uint32_t, const wchar_t*, const wchar_t*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonImage(uint32_t, uint32_t, intptr_t, intptr_t, intptr_t, intptr_t) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE updateToolbarButtonState(uint32_t, uint32_t, bool, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE removeToolbarButton(uint32_t, uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setToolbarButtonFocus(uint32_t, uint32_t, bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE setToolbarButtonPriority(uint32_t, uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE addToolbarStatusArea(uint32_t, const wchar_t*, uint32_t, const wchar_t*, intptr_t) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE removeToolbarStatusArea(uint32_t, uint32_t) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE onToolbarLoaded(uint32_t, std::shared_ptr<void>, intptr_t, const wchar_t*, intptr_t) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onToolbarUnloaded(uint32_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onToolbarContextChanged(uint32_t, const wchar_t*, std::shared_ptr<void>,
                                                      std::shared_ptr<void>, intptr_t) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onToolbarCommandExecuted(uint32_t commandId, uint32_t id, std::shared_ptr<void>, GUID,
                                                       const wchar_t*, intptr_t) override
    {
        journal("onToolbarCommandExecuted", "command=" + hex(commandId) + " id=" + hex(id));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE onToolbarStatusAreaAdded(uint32_t, uint32_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onToolbarKeyDown(uint32_t, uint32_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onToolbarButtonChanged(intptr_t, uint32_t, GUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE onToolbarVisibilityChanged(intptr_t, uint32_t, bool) override { return S_OK; }

private:
    ~ToolbarRecorder() = default;
};

const ombrix_sdk::ClassEntry kClasses[] = {
    {makeGuid("{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}"), &ombrix_sdk::createObject<ToolbarRecorder>}};

void addButton(uint32_t toolbarId, uint32_t commandId, const wchar_t* type, const wchar_t* metadata)
{
    CComPtr<IOrvaneToolbar> toolbar;
    if (!test_plugin::g_runtime || FAILED(test_plugin::g_runtime->QueryInterface(IID_IOrvaneToolbar, reinterpret_cast<void**>(&toolbar.p))))
        return;
    ToolbarButtonDescriptor look;
    toolbar->addToolbarButton(toolbarId, type, commandId, 0, metadata, look, nullptr, 0, 0);
}

}  // namespace

OMBRIX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return ombrix_sdk::getClassObject(kClasses, clsid, riid, ppv);
}

OMBRIX_PLUGIN_EXPORT void ToolbarAddButton(uint32_t toolbarId, uint32_t commandId, const wchar_t* type,
                                           const wchar_t* metadata)
{
    addButton(toolbarId, commandId, type, metadata);
}

OMBRIX_PLUGIN_EXPORT int ToolbarAddButtonFromWorker(uint32_t toolbarId, uint32_t commandId, const wchar_t* type,
                                                    const wchar_t* metadata)
{
    int refused = 0;
    std::thread worker([&] {
        try {
            addButton(toolbarId, commandId, type, metadata);
        } catch (const std::exception& e) {
            journal("refused", e.what());
            refused = 1;
        }
    });
    worker.join();
    return refused;
}
