// The "-URI" value as the plug-in container parses it into a selection
// context and fires the default action, logged in, with no plug-in loaded.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzzsupport.h"
#include "impl/container/plugincontainer.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/securestring.h"

namespace {
std::shared_ptr<PluginContainer> g_container;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ombrix_fuzz::quietLogging();
    orvaneutils::WindowsMessageQueueHelper::initialize();
    g_container = std::make_shared<PluginContainer>();
    g_container->loginPlugins();
    orvaneutils::WindowsMessageQueueHelper::runPending();  // the listener's registration
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_container->OnCommandLineReceived(qel::SecureString(reinterpret_cast<const char*>(data), size), nullptr);
    return 0;
}
