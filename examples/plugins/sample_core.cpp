// The sample core service: starts with the client and reads the value its
// context provider handed to the host.
#include <string>

#include "ombrix/iorvanecontext.h"
#include "ombrix/orvaneselectioncontext.h"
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

    // Protocol-handler activations ("ombrix-demo -URI tel:5550100") reach the
    // plug-ins as a default action after the login; this one takes links of
    // the telephone schemes. The number itself arrives encrypted
    // ("URISchemeContent" is a secure property) and is not printed.
    HRESULT STDMETHODCALLTYPE onDefaultAction(std::shared_ptr<OrvaneSelectionContextStruct> context, BSTR,
                                              bool* handled) override
    {
        if (!context || context->items.empty() || !context->items[0]) return S_OK;
        const OrvaneSelectionItem& item = *context->items[0];
        auto scheme = item.stringProperties.find(CComBSTR(L"URISchemeName"));
        if (scheme == item.stringProperties.end()) return S_OK;
        std::string name = sample::narrow(scheme->second.m_str);
        bool telephone = name == "tel" || name == "sip";
        bool secure = item.secureProperties.count(CComBSTR(L"URISchemeContent")) != 0;
        sample::say(m_name, "default action for a \"%s:\" link (its content %s): %s", name.c_str(),
                    secure ? "kept encrypted" : "in clear", telephone ? "handled, a call would start" : "not mine");
        if (telephone && handled) *handled = true;
        return S_OK;
    }
};

}  // namespace

SAMPLE_PLUGIN_ENTRY(SampleCore, "{1F8E4B27-3C6A-4D15-B0E9-7A2C5D4E8B31}")
