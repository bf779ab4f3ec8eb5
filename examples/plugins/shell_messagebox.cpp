// The shell's message boxes: it shows what other plug-ins ask for and, when
// the user closes one, tells the plug-in that asked for it.
#include "ombrix/iorvanemessagebox.h"
#include "ombrix/iorvanemessageboxevents.h"
#include "sampleplugin.h"

namespace {

constexpr intptr_t kButtonOk = 1;

std::string text(const CComBSTR& value) { return orvaneutils::toString(value.str()); }

class ShellMessageBox final : public sample::PartOf<IOrvaneMessageBox> {
public:
    explicit ShellMessageBox(sample::SamplePlugin& owner) : PartOf(owner, IID_IOrvaneMessageBox) {}

    HRESULT STDMETHODCALLTYPE showUserMessage(uint32_t messageBoxId, intptr_t, UserMessageDescriptor message, intptr_t,
                                              intptr_t, intptr_t) override
    {
        say("shows message box %08X \"%s\": %s", messageBoxId, text(message.string1).c_str(),
            text(message.string2).c_str());
        // The user presses OK at once; the ID names the plug-in that asked.
        say("message box %08X closed with OK", messageBoxId);
        if (IOrvaneMessageBoxEvents* events = owner.facade<IOrvaneMessageBoxEvents>(IID_IOrvaneMessageBoxEvents)) {
            events->onMessageBoxClosed(messageBoxId, kButtonOk);
            events->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE closeAsynchronousUserMessage(uint32_t messageBoxId, intptr_t) override
    {
        say("closes message box %08X", messageBoxId);
        return S_OK;
    }
};

}  // namespace

SAMPLE_PART(ShellMessageBox);
