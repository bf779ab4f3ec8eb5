// The sample core service: starts with the client and reads the value its
// context provider handed to the host.
#include "ombrix/iorvanecontext.h"
#include "sampleplugin.h"

namespace {

class SampleCore final : public sample::SamplePlugin {
public:
    SampleCore() : SamplePlugin("sample core") {}

    HRESULT STDMETHODCALLTYPE initPlugin(IOmbrix* runtime, IOrvaneContext* context) override
    {
        SamplePlugin::initPlugin(runtime, context);
        const auto* greeting = context ? reinterpret_cast<const wchar_t*>(context->get(L"SampleGreeting")) : nullptr;
        sample::say(m_name, "context provider says \"%s\"", sample::narrow(greeting).c_str());
        return S_OK;
    }
};

}  // namespace

SAMPLE_PLUGIN_ENTRY(SampleCore, "{1F8E4B27-3C6A-4D15-B0E9-7A2C5D4E8B31}")
