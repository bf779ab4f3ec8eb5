// The sample shell: draws the main window's chrome. Each facade area it
// implements is a part in a shell_*.cpp file of its own.
#include "sampleplugin.h"

namespace {
class SampleShell final : public sample::SamplePlugin {
public:
    SampleShell() : SamplePlugin("sample shell") {}
};
}  // namespace

SAMPLE_PLUGIN_ENTRY(SampleShell, "{6C3A1E52-7B0D-4F29-9A41-2E5D8C7B3F10}")
