// The feature's conversation pane: added to every conversation window (the
// feature does not know which plug-in runs them), and a question about the
// conversation in front, which is answered before the pane is shown.
#include "ombrix/iorvaneintegratedconversationwindow.h"
#include "sampleplugin.h"

namespace {

constexpr uint32_t kEveryManager = 0xFFFFFFFFu;
constexpr uint32_t kNotesPane = 1;

class FeatureConversation final : public sample::Part {
public:
    explicit FeatureConversation(sample::SamplePlugin& owner) : Part(owner) {}

    void* query(REFIID) override { return nullptr; }

    void onStart() override
    {
        auto* window = owner.facade<IOrvaneIntegratedConversationWindow>(IID_IOrvaneIntegratedConversationWindow);
        if (!window) return;
        ConversationPaneDescriptor layout{};
        layout.words[0] = 320;  // width
        layout.words[1] = 120;  // height
        sample::say(owner.name(), "adds conversation pane %u", kNotesPane);
        window->addConversationPane(kEveryManager, kNotesPane, 0, layout, 0);
        uint32_t current = 0;
        window->getCurrentConversationId(kEveryManager, &current);
        sample::say(owner.name(), "the conversation in front is %u", current);
        window->Release();
    }
};

}  // namespace

SAMPLE_PART(FeatureConversation);
