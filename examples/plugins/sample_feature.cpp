// The sample feature: puts its things into the shell's chrome and reacts to
// what comes back. Each facade area is a part in a feature_*.cpp file.
#include "sampleplugin.h"

namespace {
class SampleFeature final : public sample::SamplePlugin {
public:
    SampleFeature() : SamplePlugin("sample feature") {}
};
}  // namespace

SAMPLE_PLUGIN_ENTRY(SampleFeature, "{A4D2C9E1-5B7F-4E30-8C16-9F3B2A1D6E47}")
