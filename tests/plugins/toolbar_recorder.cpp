// A test plug-in that implements the toolbar facades (from their method
// lists, facadeparts.h) and journals two of the calls it receives, and that
// makes toolbar calls through the runtime from its own code on request (so
// that the runtime identifies it as the caller). Built as toolbar_a.so and
// toolbar_b.so, for the tests of the rules, the threads and the UI loop that
// read these lines.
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
#include <string_view>
#include <thread>
#include <tuple>

#include "facadeparts.h"
#include "impl/runtime/facade/iorvanetoolbareventsimpl.h"
#include "impl/runtime/facade/iorvanetoolbarimpl.h"
#include "ombrix/iombrix.h"
#include "ombrix/sdk.h"
#include "pluginbase.h"
#include "pluginjournal.h"

using test_plugin::hex;
using test_plugin::journal;
using test_plugin::text;

namespace {

// Journals the two calls the tests read; takes every other one in silence.
struct ToolbarJournal {
    template <class Method, class Part, class... A>
    static HRESULT call(Part&, const void*, A&... args)
    {
        auto received = std::tie(args...);
        if constexpr (std::string_view(Method::name) == "addToolbarButton") {
            journal("addToolbarButton", "toolbar=" + hex(std::get<0>(received)) +
                                            " command=" + hex(std::get<2>(received)) +
                                            " type=" + text(std::get<1>(received)) +
                                            " metadata=" + text(std::get<4>(received)));
        } else if constexpr (std::string_view(Method::name) == "onToolbarCommandExecuted") {
            journal("onToolbarCommandExecuted",
                    "command=" + hex(std::get<0>(received)) + " id=" + hex(std::get<1>(received)));
        }
        return S_OK;
    }
};

class ToolbarRecorder final : public test_plugin::PluginBase {
private:
    ~ToolbarRecorder() override = default;

    // The two facades are parts that live on this object's count.
    void* queryOtherInterface(REFIID riid) override
    {
        if (riid == IID_IOrvaneToolbar) return static_cast<IOrvaneToolbar*>(&m_toolbar);
        if (riid == IID_IOrvaneToolbarEvents) return static_cast<IOrvaneToolbarEvents*>(&m_toolbarEvents);
        return nullptr;
    }

    test_plugin::FacadePart<IOrvaneToolbarImpl, ToolbarJournal> m_toolbar{*this};
    test_plugin::FacadePart<IOrvaneToolbarEventsImpl, ToolbarJournal> m_toolbarEvents{*this};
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
