// The feature's greeting: a message box that the shell shows; the shell tells
// this plug-in alone when the user closes it.
#include "ombrix/iorvanemessagebox.h"
#include "ombrix/iorvanemessageboxevents.h"
#include "sampleplugin.h"

namespace {

constexpr uint32_t kGreeting = 1;

class FeatureMessageBox final : public sample::PartOf<IOrvaneMessageBoxEvents> {
public:
    explicit FeatureMessageBox(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneMessageBoxEvents) {}

    void onStart() override
    {
        IOrvaneMessageBox* boxes = owner.facade<IOrvaneMessageBox>(IID_IOrvaneMessageBox);
        if (!boxes) return;
        UserMessageDescriptor message;
        message.string1 = CComBSTR(L"Welcome");
        message.string2 = CComBSTR(L"The sample feature is ready.");
        say("asks for message box %u", kGreeting);
        boxes->showUserMessage(kGreeting, 0, message, 0, 0, 0);
        boxes->Release();
    }

    HRESULT STDMETHODCALLTYPE onMessageBoxClosed(uint32_t messageBoxId, intptr_t button) override
    {
        say("message box %u closed with button %ld", messageBoxId, static_cast<long>(button));
        return S_OK;
    }
};

}  // namespace

SAMPLE_PART(FeatureMessageBox);
