// The sample extra: a non-core plug-in whose manifest entry carries load
// conditions; it only reports its lifecycle.
#include "sampleplugin.h"

namespace {
class SampleExtra final : public sample::SamplePlugin {
public:
    SampleExtra() : SamplePlugin("sample extra") {}
};
}  // namespace

SAMPLE_PLUGIN_ENTRY(SampleExtra, "{3B9F7D1C-2E4A-4B68-9D05-C1E8F6A2B573}")
